#include "util/message_box.h"

#include <cstdio>

namespace orvane {

namespace {
TMessageBoxHandler& Handler() {
    static TMessageBoxHandler handler;
    return handler;
}
TDeferredMessageBoxes*& Deferral() {
    static TDeferredMessageBoxes* deferral = nullptr;
    return deferral;
}
}  // namespace

TDeferredMessageBoxes::TDeferredMessageBoxes() : Outer(Deferral()) { Deferral() = this; }

TDeferredMessageBoxes::~TDeferredMessageBoxes() { Deferral() = Outer; }

QList<TMessageBoxRequest> TDeferredMessageBoxes::Take() {
    QList<TMessageBoxRequest> kept;
    kept.swap(Kept);
    return kept;
}

int ShowMessageBox(QObject* owner, const QString& caption, const QString& text, unsigned flags) {
    TMessageBoxRequest request{owner, caption, text, flags};
    if (TDeferredMessageBoxes* deferral = Deferral(); deferral && (flags & 0xF) == MbOk) {
        deferral->Kept.append(request);
        return IdOk;
    }
    if (Handler()) return Handler()(request);
    // No window system to show it on: say it where a user can still read it.
    QString plain = text;
    plain.replace(u'\r', u'\n');
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(plain));
    // Nobody saw the question, so nothing is agreed to: the box's safe answer.
    switch (flags & 0xF) {
        case MbYesNo:
            return IdNo;
        case MbYesNoCancel:
        case MbOkCancel:
            return IdCancel;
        default:
            return IdOk;
    }
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    TMessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace orvane
