#include "app/poll_loop.h"

#include <QPointer>
#include <QTimer>
#include <exception>
#include <optional>

#include "platform/diagnostic_log.h"
#include "settings/options.h"
#include "tray/tray_state.h"
#include "util/clock.h"
#include "util/message_box.h"

namespace orvane {

namespace {

const QString Caption = QStringLiteral("Orvane");

// The failure's own words go where an unhandled failure would have gone.
void ReportFailure(const char* where, const char* what) { qWarning("Orvane: %s: %s", where, what); }

}  // namespace

TPollLoop::TPollLoop(TPollHost& host, TOptions& options, const TClock& clock, QObject* parent)
    : QObject(parent),
      Host(host),
      Options(options),
      ClockRef(clock),
      PollTimer(new QTimer(this)),
      LastReminder(clock.Now()) {
    PollTimer->setObjectName(QStringLiteral("Timer"));
    // The first tick comes when it is due (a coarse timer may fire it a
    // twentieth early or late); the ticks after it may be woken with others.
    PollTimer->setTimerType(Qt::PreciseTimer);
    PollTimer->setInterval(FirstInterval);
    connect(PollTimer, &QTimer::timeout, this, &TPollLoop::Tick);
    // The options dialog's check box changes the pace at once.
    connect(&Options, &TOptions::Changed, this, [this](TOptionId id) {
        if (id == TOptionId::QuickPolling && !First) ApplyInterval();
    });
}

TPollLoop::~TPollLoop() = default;

void TPollLoop::Start() {
    if (!Stopped && !TickFailed) PollTimer->start();
}

void TPollLoop::Stop() {
    Stopped = true;
    PollTimer->stop();
}

void TPollLoop::ApplyInterval() {
    PollTimer->setTimerType(Qt::CoarseTimer);
    PollTimer->setInterval(Options.QuickPolling() ? QuickInterval : NormalInterval);
}

void TPollLoop::Tick() {
    if (TickFailed || Stopped) return;
    // No tick starts while this one runs, also while one of its boxes is open:
    // the timer goes on (stopping and starting it every tick costs more than
    // this check), and what it fires meanwhile is let pass.
    if (InTick) return;
    InTick = true;
    TickStep = 0;
    bool done = false;
    const bool firstTick = First;
    std::optional<TDeferredMessageBoxes> deferral;
    deferral.emplace();
    try {
        if (First) {
            First = false;
            FirstTickWork();
        }
        TickStep = 1;
        Host.PollConnections(*this);

        TickStep = 2;
        const int count = Host.ConnectionCount();
        Host.EnableDisconnectItem(count > 0);

        TickStep = 3;
        Host.UpdateInfoPanelVisibility(count);

        TickStep = 4;
        if (ConnectionsChanged || ConnectionsUpdated) {
            Host.LiveAccounting();
            SaveStatePending = true;
        }

        TickStep = 5;
        if (SaveStatePending && ++TicksSinceSave >= SaveEveryTicks) {
            Host.SaveState();
            TicksSinceSave = 0;
            SaveStatePending = false;
        }
        ConnectionsChanged = false;
        ConnectionsUpdated = false;

        TickStep = 6;
        CheckMidnight();
        CheckReminder();
        done = true;
    } catch (const std::exception& e) {
        ReportFailure("polling tick", e.what());
    } catch (...) {
        ReportFailure("polling tick", "unknown failure");
    }
    ShowAfterTheTick(deferral->Take());
    deferral.reset();
    InTick = false;
    if (done) {
        if (!Stopped && !PollTimer->isActive()) PollTimer->start();
        if (firstTick) emit FirstTickDone();
        emit TickDone();
        return;
    }
    // The timer stays off for the rest of the run; the browser keeps working.
    TickFailed = true;
    PollTimer->stop();
    try {
        Host.SetTrayIcon(TrayIconError);
    } catch (...) {
        // The box below is what matters; a tray that fails too changes nothing.
    }
    ShowMessageBox(BoxOwner, Caption,
                   QStringLiteral("T1.Fatal error: ") + QString::number(TickStep),
                   MbOk | MbIconError);
}

void TPollLoop::ShowAfterTheTick(const QList<TMessageBoxRequest>& boxes) {
    if (boxes.isEmpty()) return;
    // The owner may be gone by then; the box then shows without one.
    QList<QPointer<QObject>> owners;
    for (const TMessageBoxRequest& b : boxes) owners.append(b.Owner);
    QTimer::singleShot(0, this, [boxes, owners] {
        for (int i = 0; i < boxes.size(); ++i)
            ShowMessageBox(owners[i].data(), boxes[i].Caption, boxes[i].Text, boxes[i].Flags);
    });
}

void TPollLoop::FirstTickWork() {
    try {
        Host.LoadSettings();
    } catch (...) {
        // What was loaded stays, the defaults stand for the rest.
        WriteDiagnosticLine(QStringLiteral("Load options error"));
    }
    ApplyInterval();
    Host.ShowCaption();
    Host.LoadState();
    Host.OpenLog();
    Host.BuildLanguageMenu();
    Host.BuildRunMenu();
    Host.LoadBrowserState();
    Host.PrepareTrafficCounters();
    Host.StartDispatcher();
}

void TPollLoop::CheckMidnight() {
    // A new day is a change of date, not a smaller time of day: the clock put
    // back by an hour (the end of summer time) is not a midnight.
    const TDateTime date = DayStart(ClockRef.Now());
    const bool newDay = HaveLastTick && date != LastTickDate;
    HaveLastTick = true;
    LastTickDate = date;
    if (!newDay) return;
    Host.MoveDateFilterToNewDay();
    if (Options.DropMidnight() && Host.ConnectionCount() > 0) {
        Host.DropAllConnections();
        Host.PlayEventSound(SoundDrop);
    }
}

void TPollLoop::CheckReminder() {
    const TDateTime now = ClockRef.Now();
    if (Host.ConnectionCount() == 0) {
        LastReminder = now;
        return;
    }
    if (!Options.RemindEach() || Options.RemindPeriod() < 1) return;
    if ((now - LastReminder) * 1440.0 >= Options.RemindPeriod()) {
        LastReminder = now;
        Host.PlayEventSound(SoundReminder);
    }
}

void TPollLoop::CloseQuery() {
    Stop();
    // Closed before the first tick (within 200 ms of the start, a /U or a
    // SIGTERM): the log and the state file were never read, so their calls stay
    // in the state file for the next start.
    const bool loaded = !First;
    int step = 0;
    try {
        step = 1;
        if (loaded) Host.RemoveOldRecords();
        step = 2;
        if (loaded) Host.ClearConnections();
        step = 3;
        if (loaded) Host.SaveState();
        if (Options.Minimized()) Host.MinimizeForSave();
        step = 4;
        Host.SavePlacement();
        step = 5;
        Host.SaveBrowserState();
        return;
    } catch (const std::exception& e) {
        ReportFailure("closing", e.what());
    } catch (...) {
        ReportFailure("closing", "unknown failure");
    }
    ShowMessageBox(BoxOwner, Caption,
                   QStringLiteral("Close main form fatal error: ") + QString::number(step),
                   MbOk | MbIconError);
}

}  // namespace orvane
