// A hot key grab for tests: answers what the test says and records the calls.
#pragma once

#include <QList>

#include "platform/hot_key_grab.h"

namespace orvane::test {

struct TFakeHotKeyGrab : THotKeyGrab {
    THotKeyResult Grab(QChar character) override {
        Asked << character;
        Held = Answer == THotKeyRefusal::None ? character : QChar();
        return {Answer, Answer == THotKeyRefusal::None ? QString() : QStringLiteral("refused")};
    }
    void Ungrab() override {
        ++Ungrabs;
        Held = QChar();
    }
    // The user presses the combination.
    void Press() {
        if (Pressed) Pressed();
    }

    THotKeyRefusal Answer = THotKeyRefusal::None;
    QList<QChar> Asked;
    QChar Held;
    int Ungrabs = 0;
};

}  // namespace orvane::test
