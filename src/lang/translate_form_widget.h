// Translation of a window by component name. The window's section in the
// language file is named as the window (its objectName); each named component
// reads the key of its own name, "caption!hint".
//
// What a component takes:
// - the window: caption -> title, hint -> tool tip;
// - buttons, check boxes, radio buttons, labels: caption -> text; group boxes:
//   caption -> title; a page of a tab widget: caption -> its tab's text, hint ->
//   its tab's tool tip; actions: caption -> text, hint -> tool tip and status tip;
//   menus: caption -> title, hint -> tool tip and status tip of its entry;
//   docks and tool bars: caption -> title;
// - any other widget (edits, combo boxes, lists, ...): only the hint, as tool tip.
// Derived keys (values used as written, no escapes, a non-empty value replaces):
// - combo boxes: name + i for entry i; the selected index is kept;
// - radio groups: a named QButtonGroup, whose entries are its buttons in the
//   order they were added, and a named QGroupBox, whose entries are its unnamed
//   radio buttons in child order (a named radio button reads its own key);
// - list and tree views: name + "Col" + i for the header of column i; name + i
//   for row i of a list, and for node i of a tree in full tree order (items of
//   QListWidget, QTreeWidget, QTableWidget and of a QStandardItemModel; the rows
//   of other models are data and stay as they are).
// Child windows (dialogs) are left out: each translates with its own section.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace orvane {

class TLngList;

// One translatable text of a window.
struct TTextTarget {
    enum TKind {
        CaptionHint,  // "caption!hint" with escapes
        Entry,        // an entry, header or node: the whole value, no escapes
    };
    TKind Kind = CaptionHint;
    QString Key;
    QString Caption;  // the text shown now (the entry's text for Entry)
    QString Hint;     // the tool tip now (CaptionHint only)
    bool TakesCaption = true;
    std::function<void(const QString& caption, const QString& hint)> Apply;
};

// Every translatable text of the window, the window itself first; the section
// is the window's objectName. Use the list at once: Apply holds plain pointers
// into the window.
QList<TTextTarget> TextTargets(QWidget* window);

// Translates the window; nothing happens without a valid current language.
void TranslateForm(const TLngList& languages, QWidget* window);

}  // namespace orvane
