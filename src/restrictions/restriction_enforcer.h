// The restriction checks of each tick: every connection against the rules of
// its user, a rule firing once when its figure reaches the limit, the warning
// texts, the restriction sound, and for "To Disconnect" the hang-up and the
// watch over it.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/link_monitor.h"
#include "restrictions/restriction_figures.h"

namespace orvane {

class TClock;
class TCostCalculator;
class TMessageLookup;
class TRestRule;
class TRestRules;
class TZuLog;
struct TConnectionFields;
struct TLiveFigures;

// The warning window as the checks see it. The main window makes the window
// the first time and forgets it once the user has dismissed it.
class TRestrictionSink {
  public:
    virtual ~TRestrictionSink() = default;
    // Shows the window without making it modal; a window already shown takes
    // the new texts.
    virtual void ShowRestriction(const QString& action, const QString& reason) = 0;
    // True while the window shows and the user has not dismissed it.
    virtual bool RestrictionShown() const = 0;
};

class TRestrictionEnforcer {
  public:
    // Each connection has this many check slots; rules that match it beyond
    // them are not checked.
    static constexpr int SlotCount = 16;
    // A link still connected this long after its hang-up was asked has not
    // been hung up.
    static constexpr qint64 HangUpWaitMs = 5000;

    using TSoundHook = std::function<void(int event)>;

    // Nothing is owned; each must outlive the enforcer. The log may be absent.
    TRestrictionEnforcer(const TRestRules& rules, TCostCalculator& costs, const TZuLog* log,
                         TLinkSource& links, const TClock& clock, const TMessageLookup& messages,
                         TSoundHook sound);

    void SetSink(TRestrictionSink* sink) {
        Sink = sink;
        HangUpShown = false;
        HeldReminder.reset();
    }
    TRestrictionSink* GetSink() const { return Sink; }

    // One connection on one tick, with the figures the live accounting made.
    void Check(const TConnectionFields& connection, const TLiveFigures& figures);
    // After the checks of a tick, with the connections it saw: what is kept
    // for a call that ended goes, and the hang-ups asked for are judged.
    void TickDone(const QList<const TConnectionFields*>& connections);
    // A hang-up the link source had started failed afterwards.
    void HangUpFailed(TLinkHandle handle, int error);
    // The price rules changed: the logged costs of the day and month are read anew.
    void PricesChanged();

    // What a rule had for a call on the last tick it was checked; none before.
    bool HasHistory(quint64 callId, const TRestRule* rule) const;
    double History(quint64 callId, const TRestRule* rule) const;
    // Hang-ups asked for and not yet judged.
    int PendingHangUps() const { return int(Pending.size()); }

  private:
    struct TCall {
        std::unordered_map<quint64, double> History;  // by rule Id
        bool WasConnected = false;
        quint64 HangUpTick = 0;  // the tick of the last hang-up asked for it, 0 for none
        bool HangUpPending = false;
        // The logged part of the day and month, kept until the log, the day,
        // the month or the kind of figures asked for changes.
        quint64 LogChanges = ~quint64(0);
        TDateTime DayFrom = -1, MonthFrom = -1;
        bool WithCosts = false;
        TPeriodUsage LoggedDay, LoggedMonth;
    };
    struct TPendingHangUp {
        quint64 CallId = 0;
        TLinkHandle Handle = 0;
        QString Entry;
        QString Reason;
        qint64 AskedMs = 0;
    };

    void Fire(const TConnectionFields& c, TCall& call, const TRestRule& rule);
    void RefreshLogged(const TConnectionFields& c, TCall& call, TDateTime now, bool withCosts);
    QString ReasonText(const QString& user, const TRestRule& rule) const;
    // A hang-up that could not be done: the window says so, the trace says why.
    void Failed(const TPendingHangUp& hangUp, const QString& why);
    void Show(const QString& action, const QString& reason, bool hangUp);

    const TRestRules& Rules;
    TCostCalculator& Costs;
    const TZuLog* Log;
    TLinkSource& Links;
    const TClock& ClockRef;
    const TMessageLookup& Messages;
    TSoundHook Sound;
    TRestrictionSink* Sink = nullptr;
    std::unordered_map<quint64, TCall> Calls;  // by CallId
    QList<TPendingHangUp> Pending;
    quint64 Tick = 1;
    // The window's text is about a hang-up (asked for or failed).
    bool HangUpShown = false;
    // The latest reminder that came while a hang-up notice was up: shown once
    // the user has dismissed the notice (action, reason).
    std::optional<std::pair<QString, QString>> HeldReminder;
};

}  // namespace orvane
