#include "accounting/price_rule_editor.h"

#include <memory>

namespace orvane {

namespace {

constexpr int NodePictures[PriceFixedNodeCount] = {0, 1, 2, 7, 12, 13, 18, 23};
constexpr int NodeParents[PriceFixedNodeCount] = {-1,      PnPrice,   PnTime,    PnTime,
                                                  PnPrice, PnTraffic, PnTraffic, PnTraffic};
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

void TPriceRuleEditor::SetConnection(bool chosen, const QString& entry) {
    Chosen = chosen;
    Entry = chosen ? entry : QString();
}

bool TPriceRuleEditor::Shown(const TPriceRule& rule) const {
    return Chosen && rule.ConnName == Entry;
}

QList<TPriceRule*> TPriceRuleEditor::Rules(int kind) const {
    QList<TPriceRule*> shown;
    if (!IsKind(kind)) return shown;
    for (const auto& rule : List)
        if (int(rule->Kind) == kind && Shown(*rule)) shown.append(rule.get());
    return shown;
}

TPriceRule* TPriceRuleEditor::Append(int kind) {
    if (!Chosen || !IsKind(kind)) return nullptr;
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
    const QList<TPriceRule*> shown = Rules(rule->Kind);
    const int at = int(shown.indexOf(rule));
    TPriceRule* next = nullptr;
    if (at >= 0 && at + 1 < shown.size())
        next = shown[at + 1];
    else if (at > 0)
        next = shown[at - 1];
    List.Delete(index);
    Notify();
    return next;
}

void TPriceRuleEditor::RemoveAll(int kind) {
    const QList<TPriceRule*> shown = Rules(kind);
    if (shown.isEmpty()) return;
    for (TPriceRule* rule : shown) List.Delete(List.IndexOf(rule));
    Notify();
}

bool TPriceRuleEditor::Move(TPriceRule* rule, int direction) {
    if (!rule || (direction != -1 && direction != 1)) return false;
    const QList<TPriceRule*> shown = Rules(rule->Kind);
    const int at = int(shown.indexOf(rule));
    const int other = at + direction;
    if (at < 0 || other < 0 || other >= shown.size()) return false;
    // The two exchange places; whatever lies between them stays.
    const int a = List.IndexOf(rule);
    const int b = List.IndexOf(shown[other]);
    const int low = std::min(a, b), high = std::max(a, b);
    List.Move(high, low);
    List.Move(low + 1, high);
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
    TEditorButtons b;
    if (!rule) return b;
    const QList<TPriceRule*> shown = Rules(rule->Kind);
    const int at = int(shown.indexOf(const_cast<TPriceRule*>(rule)));
    b.Append = true;
    b.Remove = true;
    b.Up = at > 0;
    b.Down = at >= 0 && at + 1 < shown.size();
    return b;
}

}  // namespace orvane
