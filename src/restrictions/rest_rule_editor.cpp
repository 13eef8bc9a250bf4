/*
 * Gives one user's view of the shared rule list: Rules picks the user's rules that pass the test
 * for the chosen entry, and appending, removing, moving and the button states all work from that
 * pick. The list owns the rules; the pointers handed out are borrowed and end with their rule. The
 * entry has to be set before these calls, since it decides both which rules are picked and the
 * ConnName a new rule gets.
 */
#include "restrictions/rest_rule_editor.h"

#include <memory>

#include "accounting/price_rule.h"
#include "log/log_names.h"
#include "log/log_record.h"
#include "util/message_lookup.h"

namespace orvane {

QStringList RestUserNames(const TZuLog* log, const TRestRules& rules, const QString& currentUser) {
    TNameList names;
    if (log) names.AddLogNames(*log, &TLogRecord::UserName);
    for (const auto& rule : rules) names.Add(rule->UserName);
    names.Add(currentUser);
    return names.Names();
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
            // A cost has an odd code, so halving drops the remainder and leaves the price kind:
            // RtPhoneCost 1 / 2 = 0, RtRxCost 7 / 2 = 3, RtTotalCost 9 / 2 = 4.
            const TMoneyAffixes& money = affixes.Of(type / 2);
            return {money.Prefix, money.Suffix};
        }
        default:
            return {QStringLiteral("?"), QStringLiteral("?")};
    }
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
    // The pick is taken while the rule is still in it, so that its neighbours can be found.
    return TakeOut(index, Rules(rule->UserName));
}

void TRestRuleEditor::RemoveAll(const QString& user) {
    // Rules returns a list of its own, so deleting from List does not disturb the loop. Each index
    // is looked up afresh, because a deletion shifts the rules behind it. The user's rules that
    // are not shown stay.
    for (TRestRule* rule : Rules(user)) List.Delete(List.IndexOf(rule));
}

bool TRestRuleEditor::Move(TRestRule* rule, int direction) {
    return rule && Exchange(rule, Rules(rule->UserName), direction);
}

TEditorButtons TRestRuleEditor::ButtonsForUser(const QString& user) const {
    TEditorButtons b;
    const int count = int(Rules(user).size());
    b.Append = Chosen && count < MaxUserRestRules;
    b.Remove = count > 0;
    return b;
}

TEditorButtons TRestRuleEditor::ButtonsForRule(const TRestRule* rule) const {
    if (!rule) return {};
    const QList<TRestRule*> shown = Rules(rule->UserName);
    TEditorButtons b = RuleButtons(rule, shown);
    b.Append = Chosen && shown.size() < MaxUserRestRules;
    return b;
}

}  // namespace orvane
