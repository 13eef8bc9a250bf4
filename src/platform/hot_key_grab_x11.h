// The hot key on X11: a passive grab of the key on every root window, for each
// state of Caps Lock and Num Lock, on the X connection of the application.
// Qt hands us the X events through a native event filter: the key press, and
// the changes of the keyboard mapping, after which the key is grabbed anew.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <cstdint>
#include <memory>

#include "platform/hot_key_grab.h"

struct xcb_connection_t;
class QTimer;

namespace orvane {

class TX11HotKeyGrab : public THotKeyGrab, private QAbstractNativeEventFilter {
  public:
    // Takes the X connection of the running application; without one (another
    // platform, no display) every grab is refused.
    TX11HotKeyGrab();
    ~TX11HotKeyGrab() override;
    TX11HotKeyGrab(const TX11HotKeyGrab&) = delete;
    TX11HotKeyGrab& operator=(const TX11HotKeyGrab&) = delete;

    THotKeyResult Grab(QChar character) override;
    void Ungrab() override;

    // The key code held, 0 when none.
    int HeldKeyCode() const { return Held ? KeyCode : 0; }

  private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    THotKeyResult GrabNow();
    void Release();
    void Regrab();

    xcb_connection_t* Connection = nullptr;
    uint8_t XkbFirstEvent = 0;  // 0: no XKB
    QChar Character;            // what was asked for; null when nothing
    bool Held = false;
    uint8_t KeyCode = 0;
    uint16_t Modifiers = 0;         // Ctrl and Alt
    uint16_t LockMasks = 0;         // Caps Lock and Num Lock, which the grab ignores
    QList<uint16_t> Grabbed;        // the modifier sets grabbed, on every root
    std::unique_ptr<QTimer> Later;  // runs the regrab and the press outside the event
};

}  // namespace orvane
