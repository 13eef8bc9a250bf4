// The polling tick of the main window, apart from the window: the deferred
// start-up work of the first tick, the fixed tick sequence, midnight, the
// periodic reminder, the close sequence and what happens when a step fails.
#pragma once

#include <QObject>
#include <QString>

#include "util/date_time.h"
#include "util/message_box.h"

class QTimer;

namespace orvane {

class TClock;
class TOptions;
class TPollLoop;

// Sound events the loop plays.
enum TPollSound { SoundReminder = 1, SoundDrop = 4 };

// What the loop calls in the other parts of the program. Each call does nothing
// until the part it stands for fills it in. A call that fails throws.
class TPollHost {
  public:
    virtual ~TPollHost() = default;

    // First tick, in this order.
    virtual void LoadSettings() {}  // LoadIni
    virtual void ShowCaption() {}   // "Orvane " + version
    virtual void LoadState() {}     // reopen the connections of the state file
    virtual void OpenLog() {}       // load it, or create it with its header line
    virtual void BuildLanguageMenu() {}
    virtual void BuildRunMenu() {}
    virtual void LoadBrowserState() {}
    virtual void PrepareTrafficCounters() {}
    virtual void StartDispatcher() {}  // the browser's QuickTimer

    // Every tick.
    // Polls the links; sets loop.ConnectionsChanged / loop.ConnectionsUpdated.
    virtual void PollConnections(TPollLoop& loop) {}
    virtual int ConnectionCount() const { return 0; }
    virtual void EnableDisconnectItem(bool enabled) {}
    virtual void UpdateInfoPanelVisibility(int connectionCount) {}
    virtual void LiveAccounting() {}
    virtual void SaveState() {}
    virtual void MoveDateFilterToNewDay() {}  // CbPresetChange
    // Cuts every tracked connection into a record at midnight, in list order.
    virtual void DropAllConnections() {}
    virtual void PlayEventSound(int sound) {}
    virtual void SetTrayIcon(int icon) {}

    // Close sequence.
    virtual void RemoveOldRecords() {}
    virtual void ClearConnections() {}
    virtual void MinimizeForSave() {}  // "Launch minimized": the placement restores minimized
    virtual void SavePlacement() {}
    virtual void SaveBrowserState() {}
};

class TPollLoop : public QObject {
    Q_OBJECT
  public:
    static constexpr int FirstInterval = 200;
    static constexpr int QuickInterval = 250;
    static constexpr int NormalInterval = 1000;
    static constexpr int SaveEveryTicks = 10;

    // boxOwner: the window that owns the loop's message boxes (may be null).
    TPollLoop(TPollHost& host, TOptions& options, const TClock& clock, QObject* parent = nullptr);
    void SetBoxOwner(QObject* owner) { BoxOwner = owner; }
    ~TPollLoop() override;

    // The polling timer "Timer": 200 ms until the first tick, disabled until Start.
    QTimer* Timer() const { return PollTimer; }
    void Start();
    // For good: the window is closing.
    void Stop();

    // One tick; the timer calls it, tests call it directly.
    void Tick();
    // The close request; always agrees. A failing step shows its box and the
    // window closes all the same.
    void CloseQuery();

    // Set by the poll.
    bool ConnectionsChanged = false;
    bool ConnectionsUpdated = true;  // so the first tick runs the live accounting once

    bool FirstTick() const { return First; }

  signals:
    // The first tick's work and its poll are done (the program is up).
    void FirstTickDone();
    // A tick ended well: work that must be done about as often can ride on it
    // instead of waking the program with a timer of its own.
    void TickDone();

  public:
    bool Failed() const { return TickFailed; }
    int Step() const { return TickStep; }
    TDateTime LastReminderTime() const { return LastReminder; }

  private:
    void FirstTickWork();
    // Boxes that came up inside a tick, shown once the tick has returned.
    void ShowAfterTheTick(const QList<TMessageBoxRequest>& boxes);
    void ApplyInterval();
    void CheckMidnight();
    void CheckReminder();

    TPollHost& Host;
    TOptions& Options;
    const TClock& ClockRef;
    QObject* BoxOwner = nullptr;
    QTimer* PollTimer;

    bool First = true;
    bool Stopped = false;
    bool TickFailed = false;
    bool InTick = false;
    int TickStep = 0;
    bool SaveStatePending = false;
    int TicksSinceSave = 0;
    bool HaveLastTick = false;
    TDateTime LastTickDate = 0;
    TDateTime LastReminder = 0;
};

}  // namespace orvane
