// A system-wide key combination, Ctrl+Alt and one key, held for Orvane alone.
// The desktop's implementation is TX11HotKeyGrab; tests give their own.
#pragma once

#include <QChar>
#include <QString>
#include <functional>

namespace orvane {

enum class THotKeyRefusal {
    None,     // held
    Taken,    // another program holds the combination
    NoKey,    // the keyboard has no key for the character
    NoX11,    // no X11 display to grab the key on
    Wayland,  // a Wayland session, where an X11 grab is no global hot key
};

struct THotKeyResult {
    THotKeyRefusal Refusal = THotKeyRefusal::NoX11;
    QString Why;  // in English, for the diagnostic log
    bool Held() const { return Refusal == THotKeyRefusal::None; }
};

class THotKeyGrab {
  public:
    virtual ~THotKeyGrab() = default;
    // Releases what is held, then claims Ctrl+Alt and the key that types the
    // character (a letter in either case).
    virtual THotKeyResult Grab(QChar character) = 0;
    // Releases what is held; nothing held is no error.
    virtual void Ungrab() = 0;

    // The held combination was pressed; called between events, never inside one.
    std::function<void()> Pressed;
    // The key was claimed anew by the grab itself (the keyboard changed).
    std::function<void(const THotKeyResult&)> Regrabbed;
};

// Whether the desktop session is a Wayland one, XWayland included, from the
// values of WAYLAND_DISPLAY and XDG_SESSION_TYPE.
bool IsWaylandSession(const QString& waylandDisplay, const QString& sessionType);

}  // namespace orvane
