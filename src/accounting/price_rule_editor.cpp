/*
 * Maps between the kinds and the fixed nodes of the price tree, and carries out the editor's
 * changes on the shared rule list. Tables indexed by node and by kind answer the mapping
 * questions. The changing methods work on the rules shown for the chosen entry, leave hidden ones
 * in place, and call Changed once after a change that took effect.
 */
#include "accounting/price_rule_editor.h"

#include <memory>

namespace orvane {

namespace {

// The gaps leave room for the four rule pictures behind each kind's own: telephony is 2 with 3 to
// 6 for its rules, so connection starts at 7.
constexpr int NodePictures[PriceFixedNodeCount] = {0, 1, 2, 7, 12, 13, 18, 23};
constexpr int NodeParents[PriceFixedNodeCount] = {-1,      PnPrice,   PnTime,    PnTime,
                                                  PnPrice, PnTraffic, PnTraffic, PnTraffic};
// Indexed by kind; KindOfNode searches the same table backwards, so the two directions cannot
// disagree.
constexpr int KindNodes[PriceKindCount] = {PnTelephony, PnConnection, PnOutgoing, PnIncoming,
                                           PnTotal};

bool IsFixedNode(int node) { return node >= 0 && node < PriceFixedNodeCount; }
bool IsKind(int kind) { return kind >= 0 && kind < PriceKindCount; }

}  // namespace

int FixedNodePicture(int node) { return IsFixedNode(node) ? NodePictures[node] : -1; }

int FixedNodeParent(int node) { return IsFixedNode(node) ? NodeParents[node] : -1; }

int KindOfNode(int node) {
    for (int kind = 0; kind < PriceKindCount; ++kind)
        if (KindNodes[kind] == node) return kind;
    return -1;
}

int NodeOfKind(int kind) { return IsKind(kind) ? KindNodes[kind] : -1; }

// A disabled, transparent connection rule gets 7 + 1 + 1 + 2 = 11, the last picture before that of
// "Traffic".
int RulePicture(const TPriceRule& rule) {
    const int node = NodeOfKind(rule.Kind);
    if (node < 0) return -1;
    return NodePictures[node] + 1 + (rule.Transparent ? 1 : 0) + (rule.Enabled ? 0 : 2);
}

QString UnitMessageKey(int kind) {
    if (kind == PkPhoneTime || kind == PkRasTime) return QStringLiteral("MsgMinutes");
    if (IsKind(kind)) return QStringLiteral("MsgKilobytes");
    return QString();
}

// The pointers belong to the list and are good only until their rules are deleted.
QList<TPriceRule*> TPriceRuleEditor::Rules(int kind) const {
    QList<TPriceRule*> shown;
    if (!IsKind(kind)) return shown;
    for (const auto& rule : List)
        if (int(rule->Kind) == kind && Shown(*rule)) shown.append(rule.get());
    return shown;
}

TPriceRule* TPriceRuleEditor::Append(int kind) {
    if (!Chosen || !IsKind(kind)) return nullptr;
    // Has to be found out before AddNew, after which the list holds a rule of the kind in any
    // case. Hidden rules of other entries count too, because affixes are shared by the whole kind.
    bool first = true;
    for (const auto& rule : List)
        if (int(rule->Kind) == kind) first = false;
    TPriceRule* rule = List.AddNew(TPriceKind(kind));
    rule->ConnName = Entry;
    if (first) List.SetKindAffixes(kind, rule->Prefix, rule->Suffix);
    Notify();
    return rule;
}

TPriceRule* TPriceRuleEditor::Remove(TPriceRule* rule) {
    const int index = List.IndexOf(rule);
    if (index < 0) return nullptr;
    // The shown rules are collected while the rule is still among them, so its neighbours can be
    // found.
    TPriceRule* next = TakeOut(index, Rules(rule->Kind));
    Notify();
    return next;
}

void TPriceRuleEditor::RemoveAll(int kind) {
    // A copy of the pointers, so deleting from the list does not disturb the loop; the index is
    // looked up anew for each rule because deletions shift it.
    const QList<TPriceRule*> shown = Rules(kind);
    if (shown.isEmpty()) return;
    for (TPriceRule* rule : shown) List.Delete(List.IndexOf(rule));
    Notify();
}

bool TPriceRuleEditor::Move(TPriceRule* rule, int direction) {
    if (!rule || !Exchange(rule, Rules(rule->Kind), direction)) return false;
    Notify();
    return true;
}

void TPriceRuleEditor::SetAffixes(int kind, const QString& prefix, const QString& suffix) {
    if (!IsKind(kind)) return;
    List.SetKindAffixes(kind, prefix, suffix);
    Notify();
}

TEditorButtons TPriceRuleEditor::ButtonsForNode(int node) const {
    TEditorButtons b;
    const int kind = KindOfNode(node);
    if (kind < 0) return b;
    b.Append = true;
    b.Remove = !Rules(kind).isEmpty();
    return b;
}

TEditorButtons TPriceRuleEditor::ButtonsForRule(const TPriceRule* rule) const {
    if (!rule) return {};
    // The neighbours among the shown rules count here, not those in the full list.
    TEditorButtons b = RuleButtons(rule, Rules(rule->Kind));
    b.Append = true;
    return b;
}

}  // namespace orvane
