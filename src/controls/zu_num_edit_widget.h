// TZuNumEdit: a one-line edit for one number, integer or real. It keeps out
// every character a number cannot have, whether typed, pasted, dropped or
// composed, keeps the number as an integer and a real value together, and
// shows integers in base 2, 8, 10 or 16.
#pragma once

#include <QLineEdit>
#include <cstdint>

#include "controls/num_text.h"

namespace orvane {

class TZuNumEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TZuNumEdit(QWidget* parent = nullptr);

    int32_t AsInteger() const { return IntValue; }
    // The value and its text in the radix (taken as unsigned: -1 is 4294967295).
    void SetAsInteger(int32_t value);
    double AsDouble() const { return RealValue; }
    // On an integer box the value is truncated toward zero.
    void SetAsDouble(double value);

    bool IntNumber() const { return Format.IntNumber; }
    void SetIntNumber(bool on);
    // Kept, and the text written anew; it pads nothing.
    bool LeadingZero() const { return Leading; }
    void SetLeadingZero(bool on);
    int Radix() const { return Format.Radix; }
    // 2, 8, 10 or 16; any other value is ignored.
    void SetRadix(int radix);
    static QString Version() { return QStringLiteral("1.10"); }

    QSize sizeHint() const override;

  signals:
    // After every change of the text, typed or set, once the text was read.
    void Change();

  private:
    void TextChanged(const QString& text);
    void Reformat();
    void SetShownText(const QString& text);

    TNumFormat Format;
    bool Leading = false;
    int32_t IntValue = 0;
    double RealValue = 0;
    QString Accepted;  // the text before the change being checked
    friend class TNumValidator;
};

// A disabled edit takes the dialog's face colour, an enabled one the colour of
// an edit again.
void SetFaceColor(QWidget* widget, bool face);

}  // namespace orvane
