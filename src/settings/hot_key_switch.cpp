/*
 * Keeps one system grab in step with the HotKey option and turns each outcome into an LED state
 * and a refusal reason. An option change, a new grab object, a regrab reported by the grab and the
 * final release all end in Show, which alone changes Led and Why and emits StateChanged.
 */
#include "settings/hot_key_switch.h"

#include "platform/diagnostic_log.h"
#include "settings/options.h"

namespace orvane {

THotKeySwitch::THotKeySwitch(TOptions& options, QObject* parent)
    : QObject(parent), Options(options) {
    connect(&Options, &TOptions::Changed, this, [this](TOptionId id) {
        if (id == TOptionId::HotKey) Apply();
    });
}

THotKeySwitch::~THotKeySwitch() { Detach(); }

void THotKeySwitch::Detach() {
    if (!Grab) return;
    Grab->Ungrab();
    // Both callbacks capture this, and the grab may outlive the switch, so they are cleared before
    // the pointer is dropped.
    Grab->Pressed = nullptr;
    Grab->Regrabbed = nullptr;
    Grab = nullptr;
}

void THotKeySwitch::SetGrab(THotKeyGrab* grab) {
    Detach();
    Grab = grab;
    if (Grab) {
        Grab->Pressed = [this] { emit Pressed(); };
        Grab->Regrabbed = [this](const THotKeyResult& result) {
            Show(Options.HotKey().left(1), result);
        };
    }
    Apply();
}

void THotKeySwitch::Apply() {
    if (Grab) Grab->Ungrab();
    // A stored value longer than the edit takes counts by its first character.
    const QString letter = Options.HotKey().left(1);
    if (letter.isEmpty()) {
        Show(letter, {THotKeyRefusal::None, QString()});
        return;
    }
    const QChar lower = letter[0].toLower();
    Show(letter, Grab ? Grab->Grab(lower)
                      : THotKeyResult{THotKeyRefusal::NoX11, QStringLiteral("no X11 display")});
}

void THotKeySwitch::Release() {
    if (Grab) Grab->Ungrab();
    Show(QString(), {THotKeyRefusal::None, QString()});
}

void THotKeySwitch::Show(const QString& letter, const THotKeyResult& result) {
    const int led = letter.isEmpty() ? HotKeyLedNone
                    : result.Held()  ? HotKeyLedHeld
                                     : HotKeyLedRefused;
    const THotKeyRefusal why = led == HotKeyLedRefused ? result.Refusal : THotKeyRefusal::None;
    if (led == HotKeyLedRefused)
        WriteDiagnosticLine(
            QStringLiteral("Hot key Ctrl+Alt+%1 refused: %2").arg(letter.toUpper(), result.Why));
    // An equal outcome stays silent: going from one held letter to another emits nothing, while a
    // repeated refusal has already been logged above.
    if (led == Led && why == Why) return;
    Led = led;
    Why = why;
    emit StateChanged();
}

}  // namespace orvane
