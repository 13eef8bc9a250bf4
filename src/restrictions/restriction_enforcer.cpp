#include "restrictions/restriction_enforcer.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <optional>

#include "accounting/connection_fields.h"
#include "accounting/cost.h"
#include "accounting/live_accounting.h"
#include "log/log_names.h"
#include "log/zu_log.h"
#include "platform/diagnostic_log.h"
#include "restrictions/rest_rule.h"
#include "settings/sound.h"
#include "util/clock.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

TPeriodUsage SessionUsage(const TLiveFigures& f) {
    TPeriodUsage u;
    u.PhoneSeconds = f.PhoneSeconds;
    u.RasSeconds = f.RasSeconds;
    u.TxBytes = f.TxBytes;
    u.RxBytes = f.RxBytes;
    u.PhoneCost = f.PhoneCost;
    u.RasCost = f.RasCost;
    u.TxCost = f.TxCost;
    u.RxCost = f.RxCost;
    u.TotalCost = f.TotalCost;
    return u;
}

bool IsMoneyType(int type) { return type % 2 == 1; }

}  // namespace

TRestrictionEnforcer::TRestrictionEnforcer(const TRestRules& rules, TCostCalculator& costs,
                                           const TZuLog* log, TLinkSource& links,
                                           const TClock& clock, const TMessageLookup& messages,
                                           TSoundHook sound)
    : Rules(rules),
      Costs(costs),
      Log(log),
      Links(links),
      ClockRef(clock),
      Messages(messages),
      Sound(std::move(sound)) {}

bool TRestrictionEnforcer::HasHistory(quint64 callId, const TRestRule* rule) const {
    const auto call = Calls.find(callId);
    return rule && call != Calls.end() && call->second.History.count(rule->Id()) != 0;
}

double TRestrictionEnforcer::History(quint64 callId, const TRestRule* rule) const {
    const auto call = Calls.find(callId);
    if (!rule || call == Calls.end()) return 0;
    const auto it = call->second.History.find(rule->Id());
    return it == call->second.History.end() ? 0 : it->second;
}

void TRestrictionEnforcer::Check(const TConnectionFields& c, const TLiveFigures& f) {
    TCall& call = Calls[c.CallId];
    if (c.Connected()) call.WasConnected = true;
    const bool rasKnown = call.WasConnected || c.SessionRasSeconds() > 0;
    // Out of the connected state for a moment after it was connected, the
    // session's connection and traffic figures stand at 0: checked then, each
    // rule on them would fire again when the link comes back.
    const bool rasPaused = rasKnown && !c.Connected();

    // Names as the log keeps them: the rules' names come from the log.
    std::optional<QString> user, entry;  // cleaned when a rule's name is written otherwise
    QVarLengthArray<const TRestRule*, SlotCount> checked;
    bool periods = false, costs = false;
    int slot = -1;
    // A name written as the call's is the call's; only another one is cleaned to compare.
    auto same = [](const QString& ruleName, const QString& callName,
                   std::optional<QString>& cleaned) {
        if (ruleName == callName) return true;
        if (!cleaned) cleaned = CleanLogName(callName);
        return CleanLogName(ruleName) == *cleaned;
    };
    for (const auto& r : Rules) {
        const TRestRule& rule = *r;
        if (rule.UserName.isEmpty() || !same(rule.UserName, c.UserName, user)) continue;
        if (!rule.ConnName.isEmpty() && !same(rule.ConnName, c.RasConn.EntryName, entry)) continue;
        // Disabled rules take their slot all the same.
        if (++slot >= SlotCount) break;
        if (!rule.Enabled || (rasPaused && rule.Type >= RtRasTime)) continue;
        checked.append(&rule);
        if (rule.Period == RpDay || rule.Period == RpMonth) {
            periods = true;
            if (IsMoneyType(rule.Type)) costs = true;
        }
    }
    if (checked.isEmpty()) return;

    const TPeriodUsage session = SessionUsage(f);
    TPeriodUsage day, month;
    if (periods) {
        const TDateTime now = ClockRef.Now();
        RefreshLogged(c, call, now, costs);
        // The part not yet in the log, as the log will have it.
        const TCallPart current{c.SessionStart + double(c.PhoneSecondsLogged) / SecondsPerDay,
                                c.PhoneSeconds, c.RasSeconds, double(c.TxBytes), double(c.RxBytes)};
        const QString priced = c.RasConn.EntryName.trimmed();
        const TPeriodUsage today = PartUsage(Costs, priced, current, call.DayFrom,
                                             call.DayFrom + DayEndFraction, false, costs, &f);
        day = call.LoggedDay;
        day += today;
        month = call.LoggedMonth;
        // A part wholly inside today is wholly inside the month: priced once.
        const bool withinToday = current.RasSeconds > 0 && current.Start >= call.DayFrom &&
                                 today.PhoneSeconds == current.PhoneSeconds &&
                                 today.RasSeconds == current.RasSeconds;
        month += withinToday ? today
                             : PartUsage(Costs, priced, current, call.MonthFrom, MonthEnd(now),
                                         false, costs, &f);
    }

    for (const TRestRule* rule : std::as_const(checked)) {
        const double figure = RestFigure(rule->Type, rule->Period, session, day, month, rasKnown);
        if (!std::isfinite(figure)) continue;
        double& last = call.History[rule->Id()];
        const bool fires = last < rule->Value && rule->Value <= figure;
        last = figure;
        if (fires) Fire(c, call, *rule);
    }
}

void TRestrictionEnforcer::PricesChanged() {
    for (auto& entry : Calls) entry.second.LogChanges = ~quint64(0);
}

void TRestrictionEnforcer::RefreshLogged(const TConnectionFields& c, TCall& call, TDateTime now,
                                         bool withCosts) {
    const TDateTime dayFrom = DayStart(now);
    const TDateTime monthFrom = MonthStart(now);
    const quint64 changes = Log ? Log->ChangeCount() : 0;
    if (call.LogChanges == changes && call.DayFrom == dayFrom && call.MonthFrom == monthFrom &&
        (call.WithCosts || !withCosts))
        return;
    call.LogChanges = changes;
    call.DayFrom = dayFrom;
    call.MonthFrom = monthFrom;
    call.WithCosts = withCosts;
    call.LoggedDay = call.LoggedMonth = TPeriodUsage();
    if (!Log) return;
    const QString user = CleanLogName(c.UserName);
    const QString entry = CleanLogName(c.RasConn.EntryName);
    const QString priced = c.RasConn.EntryName.trimmed();
    call.LoggedDay =
        LoggedUsage(Costs, *Log, user, entry, priced, dayFrom, dayFrom + DayEndFraction, withCosts);
    call.LoggedMonth =
        LoggedUsage(Costs, *Log, user, entry, priced, monthFrom, MonthEnd(now), withCosts);
}

QString TRestrictionEnforcer::ReasonText(const QString& user, const TRestRule& rule) const {
    static const char* const typeKeys[] = {"RestPhoneTime", "RestRASTime", "RestTrafficTx",
                                           "RestTrafficRx", "RestTrafficTotal"};
    static const char* const periodKeys[] = {"RestSession", "RestDay", "RestMonth"};
    // A code without a key reads as the language list's text for a missing one.
    auto key = [](bool known, const char* name) {
        return known ? QString::fromLatin1(name) : QString();
    };
    const int type = rule.Type;
    const int period = rule.Period;
    QString text = Messages.Message(QStringLiteral("MsgReason")) + QStringLiteral(": ") +
                   Messages.Message(QStringLiteral("MsgUser")) + u' ' + user + u' ' +
                   Messages.Message(QStringLiteral("RestMsg")) + u' ' +
                   Messages.Message(key(type < RestTypeCount, typeKeys[std::min(type, 9) / 2])) +
                   u' ';
    if (IsMoneyType(type))
        text += u'(' + Messages.Message(QStringLiteral("RestByMoney")) + QStringLiteral(") ");
    text += Messages.Message(key(period <= RpMonth, periodKeys[std::min(period, 2)]));
    return text;
}

void TRestrictionEnforcer::Fire(const TConnectionFields& c, TCall& call, const TRestRule& rule) {
    if (Sound) Sound(SndRestriction);
    const QString reason = ReasonText(c.UserName, rule);
    if (rule.Action != RaDisconnect) {
        Show(rule.Action == RaRemind ? Messages.Message(QStringLiteral("RestActRemind"))
                                     : QStringLiteral("WARNING!"),
             reason, false);
        return;
    }
    const QString entry = c.RasConn.EntryName;
    const QString action = Messages.Message(QStringLiteral("RestActDisconnect")) + u' ' + entry;
    // One hang-up at a time: another rule reaching its limit while the link
    // goes down asks for nothing more.
    if (call.HangUpPending) {
        Show(action, reason, true);
        return;
    }
    // A hang-up that failed on this tick is not tried again before the next.
    if (call.HangUpTick == Tick) return;
    call.HangUpTick = Tick;
    const TPendingHangUp hangUp{c.CallId, c.Handle(), entry, reason, ClockRef.MonotonicMs()};
    const int error = Links.HangUp(c.Handle());
    // A link that is gone already has ended as asked.
    if (error == LinkOk || error == LinkErrNoSuchLink) {
        call.HangUpPending = true;
        Pending.append(hangUp);
        Show(action, reason, true);
        return;
    }
    Failed(hangUp, Links.ErrorText(error));
}

void TRestrictionEnforcer::Failed(const TPendingHangUp& hangUp, const QString& why) {
    const auto call = Calls.find(hangUp.CallId);
    if (call != Calls.end()) call->second.HangUpPending = false;
    WriteDiagnosticLine(
        QStringLiteral("Restriction: the connection %1 could not be disconnected: %2")
            .arg(hangUp.Entry, why));
    Show(Messages.Message(QStringLiteral("RestMsgNoDisconnect")) + u' ' + hangUp.Entry,
         hangUp.Reason, true);
}

void TRestrictionEnforcer::Show(const QString& action, const QString& reason, bool hangUp) {
    if (!Sink) return;
    // A reminder never replaces a hang-up notice the user has not dismissed:
    // the user would never learn that the link was hung up, nor why.
    if (HangUpShown && !Sink->RestrictionShown()) HangUpShown = false;
    if (!hangUp && HangUpShown) {
        HeldReminder.emplace(action, reason);
        return;
    }
    HangUpShown = hangUp;
    HeldReminder.reset();
    Sink->ShowRestriction(action, reason);
}

void TRestrictionEnforcer::TickDone(const QList<const TConnectionFields*>& connections) {
    if (HeldReminder && Sink && !Sink->RestrictionShown()) {
        const auto [action, reason] = *HeldReminder;
        HeldReminder.reset();
        HangUpShown = false;
        Sink->ShowRestriction(action, reason);
    }
    auto listed = [&connections](quint64 callId) -> const TConnectionFields* {
        for (const TConnectionFields* c : connections)
            if (c->CallId == callId) return c;
        return nullptr;
    };
    // A call that ended takes its history with it: a new call under the same
    // handle starts clean.
    for (auto it = Calls.begin(); it != Calls.end();)
        it = listed(it->first) ? std::next(it) : Calls.erase(it);

    const qint64 now = ClockRef.MonotonicMs();
    for (int i = 0; i < Pending.size();) {
        const TConnectionFields* c = listed(Pending[i].CallId);
        if (!c) {
            Pending.removeAt(i);  // the link has gone: the hang-up worked
            continue;
        }
        if (c->Connected() && now - Pending[i].AskedMs >= HangUpWaitMs) {
            const TPendingHangUp hangUp = Pending.takeAt(i);
            Failed(hangUp, QStringLiteral("the link is still up %1 seconds after the hang-up")
                               .arg(HangUpWaitMs / 1000));
            continue;
        }
        ++i;
    }
    ++Tick;
}

void TRestrictionEnforcer::HangUpFailed(TLinkHandle handle, int error) {
    for (int i = 0; i < Pending.size(); ++i) {
        if (Pending[i].Handle != handle) continue;
        const TPendingHangUp hangUp = Pending.takeAt(i);
        Failed(hangUp, Links.ErrorText(error));
        return;
    }
}

}  // namespace orvane
