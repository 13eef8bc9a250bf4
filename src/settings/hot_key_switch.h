// The hot key option at work: the letter of HotKey held as Ctrl+Alt+letter
// through the system's grab whenever the option changes, and the state the
// options dialog's LED shows for it.
#pragma once

#include <QObject>

#include "platform/hot_key_grab.h"

namespace orvane {

class TOptions;

// The LED's states; 2 (yellow) is not used.
enum THotKeyLed { HotKeyLedNone = 0, HotKeyLedRefused = 1, HotKeyLedHeld = 3 };

class THotKeySwitch : public QObject {
    Q_OBJECT
  public:
    explicit THotKeySwitch(TOptions& options, QObject* parent = nullptr);
    // Releases the key.
    ~THotKeySwitch() override;

    // The system's grab, not owned (it must outlive the switch, or be taken
    // away first). Without one no hot key can be held. The key is claimed anew.
    void SetGrab(THotKeyGrab* grab);
    // The hot key change: what was held goes, then the option's letter is
    // claimed, when there is one.
    void Apply();
    // Lets the key go for the rest of the run (the exit).
    void Release();

    int LedState() const { return Led; }
    bool Held() const { return Led == HotKeyLedHeld; }
    // Why the key is not held while the LED is red.
    THotKeyRefusal Refusal() const { return Why; }

  signals:
    void StateChanged();
    // Ctrl+Alt+letter was pressed.
    void Pressed();

  private:
    void Detach();
    void Show(const QString& letter, const THotKeyResult& result);

    TOptions& Options;
    THotKeyGrab* Grab = nullptr;
    int Led = HotKeyLedNone;
    THotKeyRefusal Why = THotKeyRefusal::None;
};

}  // namespace orvane
