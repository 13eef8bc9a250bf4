// The restriction rule editor apart from its widgets: the users it lists,
// which rules it shows for the chosen entry, what appending, removing and
// moving a rule does to the one rule list, and the unit labels of the limit.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "restrictions/rest_rule.h"
#include "util/rule_list_editor.h"

namespace orvane {

class TKindMoneyAffixes;
class TMessageLookup;
class TZuLog;

// A user has at most this many rules for the entry shown.
inline constexpr int MaxUserRestRules = 16;

// The users of the tree, each once: those of the log in order of their first
// record, then those named by rules, then the user of this session. So no
// rule is ever without its user, and an empty log still has a user.
QStringList RestUserNames(const TZuLog* log, const TRestRules& rules, const QString& currentUser);

struct TUnitLabels {
    QString Prefix;
    QString Suffix;
};
// The unit around the limit of a type: minutes (MsgMin) for the times,
// kilobytes (MsgKb) for traffic, the money prefix and suffix of the priced
// kind for the costs; "?" on both sides for an unknown type.
TUnitLabels RestUnitLabels(int type, const TKindMoneyAffixes& affixes,
                           const TMessageLookup& messages);

class TRestRuleEditor : public TRuleListEditor<TRestRule, TRestRules> {
  public:
    explicit TRestRuleEditor(TRestRules& rules) : TRuleListEditor(rules) {}

    const TRestRules& AllRules() const { return List; }

    // The user's rules for the entry shown, in list order.
    QList<TRestRule*> Rules(const QString& user) const;

    enum TAppendResult { Appended, NoConnection, TooMany };
    // A rule with the defaults for the user and the entry shown, at the end of
    // the list, named after the user and the number of the user's rules before
    // it (Guest0, Guest1 ...). None, and *why says so, without an entry or at
    // MaxUserRestRules rules.
    TRestRule* Append(const QString& user, TAppendResult* why = nullptr);
    // Takes the rule out and answers the rule to select next: the user's next
    // rule, else the previous one, else none (the user's node).
    TRestRule* Remove(TRestRule* rule);
    void RemoveAll(const QString& user);
    // Exchanges the rule's place in the list with the user's previous (-1) or
    // next (+1) rule. False when there is none.
    bool Move(TRestRule* rule, int direction);

    TEditorButtons ButtonsForUser(const QString& user) const;
    TEditorButtons ButtonsForRule(const TRestRule* rule) const;
};

}  // namespace orvane
