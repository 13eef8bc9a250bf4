// Keeps "!" out of an edit whose text goes into a stored value in which "!"
// separates the fields, so that the text would be cut when it is read back.
#pragma once

#include <QValidator>
#include <functional>

class QLineEdit;

namespace orvane {

class TExclamationGuard : public QValidator {
    Q_OBJECT
  public:
    // A change by the user that would bring in "!" (typed, pasted, dropped or
    // composed) is undone as a whole, and the message (looked up when shown)
    // comes up beside the edit. Text set by the program passes.
    TExclamationGuard(QLineEdit* edit, std::function<QString()> message);
    State validate(QString& input, int& pos) const override;

  signals:
    void Refused(const QString& message);

  private:
    void ShowRefusal();

    QLineEdit* Edit;
    std::function<QString()> Message;
};

}  // namespace orvane
