// The price rule editor apart from its widgets: the fixed nodes of the price
// tree and their pictures, which rules the tree shows for the chosen entry,
// and what appending, removing and moving a rule does to the one rule list.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "accounting/price_rule.h"
#include "util/rule_list_editor.h"

namespace orvane {

// The fixed nodes, in full tree order: "Price" holds "Time" (with the kinds
// telephony and connection) and "Traffic" (outgoing, incoming, total).
enum TPriceNode : int {
    PnPrice = 0,
    PnTime = 1,
    PnTelephony = 2,
    PnConnection = 3,
    PnTraffic = 4,
    PnOutgoing = 5,
    PnIncoming = 6,
    PnTotal = 7,
};
inline constexpr int PriceFixedNodeCount = 8;
// The pictures of the tree: each kind node's own, then its rules' four
// (enabled, enabled transparent, disabled, disabled transparent).
inline constexpr int PricePictureCount = 28;

int FixedNodePicture(int node);  // -1 outside the fixed nodes
int FixedNodeParent(int node);   // -1 for "Price" and outside
// The kind a node's rules price; -1 for "Price", "Time", "Traffic" and outside.
int KindOfNode(int node);
int NodeOfKind(int kind);  // -1 outside the kinds
// The kind node's picture + 1, + 1 more when transparent, + 2 more when
// disabled; -1 for a kind outside 0..4.
int RulePicture(const TPriceRule& rule);
// The message of the unit: MsgMinutes for the times, MsgKilobytes for traffic.
QString UnitMessageKey(int kind);

class TPriceRuleEditor : public TRuleListEditor<TPriceRule, TPriceRules> {
  public:
    explicit TPriceRuleEditor(TPriceRules& rules) : TRuleListEditor(rules) {}

    // The rules shown under the kind's node, in list order.
    QList<TPriceRule*> Rules(int kind) const;

    // A new rule of the kind for the entry shown, at the end of the list, with
    // the prefix and suffix of its kind's rules. The first rule of a kind
    // gives its kind its own prefix and suffix, so the costs show what the
    // editor shows. None without a chosen entry or for a kind outside 0..4.
    TPriceRule* Append(int kind);
    // Takes the rule out and answers the rule to select next: the next shown
    // rule of its kind, else the previous one, else none (the kind's node).
    TPriceRule* Remove(TPriceRule* rule);
    // Every rule shown under the kind's node.
    void RemoveAll(int kind);
    // Exchanges the rule's place in the list with the previous (direction -1)
    // or next (+1) rule shown under its kind; rules of other kinds and entries
    // between them stay. False when there is no such rule.
    bool Move(TPriceRule* rule, int direction);
    // The kind-wide prefix and suffix: the kind's pair and every rule of the kind.
    void SetAffixes(int kind, const QString& prefix, const QString& suffix);

    TEditorButtons ButtonsForNode(int node) const;
    TEditorButtons ButtonsForRule(const TPriceRule* rule) const;

    // Called after every change of the rules made here, so the costs follow.
    std::function<void()> Changed;

  private:
    void Notify() const {
        if (Changed) Changed();
    }
};

}  // namespace orvane
