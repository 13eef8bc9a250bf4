// What the price and the restriction rule editors share apart from their
// widgets: the entry whose rules they show, and how a rule is taken out of or
// moved among the rules shown with it (those of one kind, or of one user),
// while the one list of all rules keeps the rules of other entries in place.
#pragma once

#include <QList>
#include <QString>
#include <algorithm>

#include "util/owned_list.h"

namespace orvane {

// Which buttons the selection allows.
struct TEditorButtons {
    bool Append = false;
    bool Remove = false;
    bool Up = false;
    bool Down = false;
};

// TRule has a ConnName, the entry it is for; TRules is a TOwnedList of them.
template <class TRule, class TRules = TOwnedList<TRule>>
class TRuleListEditor {
  public:
    explicit TRuleListEditor(TRules& rules) : List(rules) {}

    // The entry whose rules are shown: empty for the rules of every entry;
    // chosen false while no entry is chosen, when nothing is shown.
    void SetConnection(bool chosen, const QString& entry) {
        Chosen = chosen;
        Entry = chosen ? entry : QString();
    }
    bool HasConnection() const { return Chosen; }
    const QString& Connection() const { return Entry; }

  protected:
    bool Shown(const TRule& rule) const { return Chosen && rule.ConnName == Entry; }

    // Deletes the rule at index and answers the rule to select next: the one
    // after it among shown (the rules shown with it, itself included), else
    // the one before, else none.
    TRule* TakeOut(int index, const QList<TRule*>& shown) {
        const int at = int(shown.indexOf(List.Item(index)));
        TRule* next = nullptr;
        if (at >= 0 && at + 1 < shown.size())
            next = shown[at + 1];
        else if (at > 0)
            next = shown[at - 1];
        List.Delete(index);
        return next;
    }

    // Exchanges the rule's place in the list with the rule before (direction
    // -1) or after (+1) it among shown; the rules between them stay. False
    // when there is no such rule.
    bool Exchange(TRule* rule, const QList<TRule*>& shown, int direction) {
        if (direction != -1 && direction != 1) return false;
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

    // Remove, and Up and Down where the rule has a neighbour among shown;
    // Append is the editor's own to decide.
    static TEditorButtons RuleButtons(const TRule* rule, const QList<TRule*>& shown) {
        const int at = int(shown.indexOf(const_cast<TRule*>(rule)));
        TEditorButtons b;
        b.Remove = true;
        b.Up = at > 0;
        b.Down = at >= 0 && at + 1 < shown.size();
        return b;
    }

    TRules& List;
    bool Chosen = false;
    QString Entry;
};

}  // namespace orvane
