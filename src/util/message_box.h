// Every message box of the program goes through ShowMessageBox, so tests can
// record a box and answer it without a display.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace orvane {

// The flags and answers keep the values of the original message box call.
enum TMsgFlags : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton2 = 0x100,
};
enum TMsgAnswer : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

struct TMessageBoxRequest {
    QObject* Owner = nullptr;  // a QWidget or none
    QString Caption;
    QString Text;
    unsigned Flags = 0;
};

using TMessageBoxHandler = std::function<int(const TMessageBoxRequest&)>;

// Shows the box and returns the button pressed. Without a handler and without a
// widget application, the text goes to standard error and the answer is IdOk.
int ShowMessageBox(QObject* owner, const QString& caption, const QString& text, unsigned flags);

// The windows install the real box; tests install a recorder. Returns the previous one.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// While one lives, a box that only informs (an OK button alone) is kept instead
// of shown and answered OK at once: the polling tick holds one, and shows what
// it kept once it has returned, so no box stops the polling. A question still
// shows at once, since its answer is needed.
class TDeferredMessageBoxes {
  public:
    TDeferredMessageBoxes();
    ~TDeferredMessageBoxes();
    TDeferredMessageBoxes(const TDeferredMessageBoxes&) = delete;
    TDeferredMessageBoxes& operator=(const TDeferredMessageBoxes&) = delete;
    // The boxes kept so far, in order; they are no longer kept here.
    QList<TMessageBoxRequest> Take();

  private:
    TDeferredMessageBoxes* Outer;
    QList<TMessageBoxRequest> Kept;
    friend int ShowMessageBox(QObject*, const QString&, const QString&, unsigned);
};

}  // namespace orvane
