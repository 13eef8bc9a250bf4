#include "restrictions/rest_rule_editor.h"

#include <QSet>
#include <memory>

#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "util/message_lookup.h"

namespace orvane {

QStringList RestUserNames(const TZuLog* log, const TRestRules& rules, const QString& currentUser) {
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QString& name) {
        if (name.isEmpty() || seen.contains(name)) return;
        seen.insert(name);
        names.append(name);
    };
    if (log) {
        // Records share one text per name, so a run of one user costs no lookup.
        const QChar* last = nullptr;
        for (const TLogRecord* record : log->Records()) {
            if (!record || record->UserName.constData() == last) continue;
            last = record->UserName.constData();
            add(record->UserName);
        }
    }
    for (const auto& rule : rules) add(rule->UserName);
    add(currentUser);
    return names;
}

TUnitLabels RestUnitLabels(int type, const TKindMoneyAffixes& affixes,
                           const TMessageLookup& messages) {
    switch (type) {
        case RtPhoneTime:
        case RtRasTime:
            return {QString(), messages.Message(QStringLiteral("MsgMin"))};
        case RtTxTraffic:
        case RtRxTraffic:
        case RtTotalTraffic:
            return {QString(), messages.Message(QStringLiteral("MsgKb"))};
        case RtPhoneCost:
        case RtRasCost:
        case RtTxCost:
        case RtRxCost:
        case RtTotalCost: {
            const TMoneyAffixes& money = affixes.Of(type / 2);
            return {money.Prefix, money.Suffix};
        }
        default:
            return {QStringLiteral("?"), QStringLiteral("?")};
    }
}

void TRestRuleEditor::SetConnection(bool chosen, const QString& entry) {
    Chosen = chosen;
    Entry = chosen ? entry : QString();
}

QList<TRestRule*> TRestRuleEditor::Rules(const QString& user) const {
    QList<TRestRule*> shown;
    for (const auto& rule : List)
        if (rule->UserName == user && Shown(*rule)) shown.append(rule.get());
    return shown;
}

TRestRule* TRestRuleEditor::Append(const QString& user, TAppendResult* why) {
    TAppendResult result = Appended;
    TRestRule* added = nullptr;
    const int count = int(Rules(user).size());
    if (!Chosen || user.isEmpty()) {
        result = NoConnection;
    } else if (count >= MaxUserRestRules) {
        result = TooMany;
    } else {
        auto rule = std::make_unique<TRestRule>();
        rule->Name = user + QString::number(count);
        rule->UserName = user;
        rule->ConnName = Entry;
        added = List.Add(std::move(rule));
    }
    if (why) *why = result;
    return added;
}

TRestRule* TRestRuleEditor::Remove(TRestRule* rule) {
    const int index = List.IndexOf(rule);
    if (index < 0) return nullptr;
    const QList<TRestRule*> shown = Rules(rule->UserName);
    const int at = int(shown.indexOf(rule));
    TRestRule* next = nullptr;
    if (at >= 0 && at + 1 < shown.size())
        next = shown[at + 1];
    else if (at > 0)
        next = shown[at - 1];
    List.Delete(index);
    return next;
}

void TRestRuleEditor::RemoveAll(const QString& user) {
    for (TRestRule* rule : Rules(user)) List.Delete(List.IndexOf(rule));
}

bool TRestRuleEditor::Move(TRestRule* rule, int direction) {
    if (!rule || (direction != -1 && direction != 1)) return false;
    const QList<TRestRule*> shown = Rules(rule->UserName);
    const int at = int(shown.indexOf(rule));
    const int other = at + direction;
    if (at < 0 || other < 0 || other >= shown.size()) return false;
    const int a = List.IndexOf(rule);
    const int b = List.IndexOf(shown[other]);
    const int low = std::min(a, b), high = std::max(a, b);
    List.Move(high, low);
    List.Move(low + 1, high);
    return true;
}

TRestButtons TRestRuleEditor::ButtonsForUser(const QString& user) const {
    TRestButtons b;
    const int count = int(Rules(user).size());
    b.Append = Chosen && count < MaxUserRestRules;
    b.Remove = count > 0;
    return b;
}

TRestButtons TRestRuleEditor::ButtonsForRule(const TRestRule* rule) const {
    TRestButtons b;
    if (!rule) return b;
    const QList<TRestRule*> shown = Rules(rule->UserName);
    const int at = int(shown.indexOf(const_cast<TRestRule*>(rule)));
    b.Append = Chosen && shown.size() < MaxUserRestRules;
    b.Remove = true;
    b.Up = at > 0;
    b.Down = at >= 0 && at + 1 < shown.size();
    return b;
}

}  // namespace orvane
