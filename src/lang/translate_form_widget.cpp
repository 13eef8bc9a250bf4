/*
 * Finds the texts a window shows and replaces them with those of the current language. TextTargets
 * walks the window's object tree and builds a flat list of targets, each holding a key, the
 * present text and a setter. An object's own caption and hint come first, then the entries,
 * headers or nodes it holds, under keys derived from its name. TranslateForm looks each key up in
 * the section named after the window and passes what it finds to the setter. The setters hold
 * plain pointers to widgets and items, so the list must be used before any of these is deleted.
 */
#include "lang/translate_form_widget.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include "lang/lng_list.h"

namespace orvane {

namespace {

// Qt names some of its own inner widgets "qt_..."; they are not ours to translate.
bool IsComponentName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The value goes to the setter as it is, even when empty; TranslateForm filters empty values out
// beforehand.
void AddEntry(QList<TTextTarget>& out, const QString& key, const QString& text,
              std::function<void(const QString&)> set) {
    TTextTarget t;
    t.Kind = TTextTarget::Entry;
    t.Key = key;
    t.Caption = text;
    t.Apply = [set = std::move(set)](const QString& value, const QString&) { set(value); };
    out.append(std::move(t));
}

// An empty caption or hint leaves the present text alone, so a translation may give just one of
// the two. A null setCaption marks a component without a caption; setHint is called unchecked and
// must hold a function.
void AddCaptionHint(QList<TTextTarget>& out, const QString& key, const QString& caption,
                    const QString& hint, std::function<void(const QString&)> setCaption,
                    std::function<void(const QString&)> setHint) {
    TTextTarget t;
    t.Key = key;
    t.Caption = caption;
    t.Hint = hint;
    // Must stay ahead of the lambda, which moves setCaption away.
    t.TakesCaption = bool(setCaption);
    t.Apply = [setCaption = std::move(setCaption), setHint = std::move(setHint)](const QString& c,
                                                                                 const QString& h) {
        if (setCaption && !c.isEmpty()) setCaption(c);
        if (!h.isEmpty()) setHint(h);
    };
    out.append(std::move(t));
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
// grandparent. The index check turns down a widget that sits there without being a page.
QTabWidget* TabWidgetOfPage(QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

void AddWidgetTarget(QList<TTextTarget>& out, QWidget* w, const QString& key) {
    auto setTip = [w](const QString& h) { w->setToolTip(h); };
    // Tested first: a page that is itself a group box or label takes its tab's text under its
    // name, not its own caption.
    if (QTabWidget* tabs = TabWidgetOfPage(w)) {
        const int i = tabs->indexOf(w);
        // The setters look the index up again, so a tab moved in the meantime still gets its own
        // text.
        AddCaptionHint(
            out, key, tabs->tabText(i), tabs->tabToolTip(i),
            [tabs, w](const QString& c) { tabs->setTabText(tabs->indexOf(w), c); },
            [tabs, w](const QString& h) { tabs->setTabToolTip(tabs->indexOf(w), h); });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        AddCaptionHint(
            out, key, b->text(), w->toolTip(), [b](const QString& c) { b->setText(c); }, setTip);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        AddCaptionHint(
            out, key, l->text(), w->toolTip(), [l](const QString& c) { l->setText(c); }, setTip);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        AddCaptionHint(
            out, key, g->title(), w->toolTip(), [g](const QString& c) { g->setTitle(c); }, setTip);
    } else if (qobject_cast<QDockWidget*>(w) || qobject_cast<QToolBar*>(w)) {
        AddCaptionHint(
            out, key, w->windowTitle(), w->toolTip(),
            [w](const QString& c) { w->setWindowTitle(c); }, setTip);
    } else {
        // Edits, boxes and lists hold the user's data, not a caption.
        AddCaptionHint(out, key, QString(), w->toolTip(), nullptr, setTip);
    }
}

// The counter is shared by the whole recursion, and a node is numbered before its children. With A
// holding B and C, followed by D, the keys end in 0 for A, 1 for B, 2 for C and 3 for D.
void AddTreeNodes(QList<TTextTarget>& out, const QString& name, QTreeWidgetItem* parent,
                  int* index) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        AddEntry(out, name + QString::number((*index)++), item->text(0),
                 [item](const QString& v) { item->setText(0, v); });
        AddTreeNodes(out, name, item, index);
    }
}

void AddModelNodes(QList<TTextTarget>& out, const QString& name, QStandardItem* parent,
                   int* index) {
    for (int i = 0; i < parent->rowCount(); ++i) {
        QStandardItem* item = parent->child(i, 0);
        // A row without an item takes no number: of three rows with the middle one unset, the last
        // gets 1, not 2.
        if (!item) continue;
        AddEntry(out, name + QString::number((*index)++), item->text(),
                 [item](const QString& v) { item->setText(v); });
        AddModelNodes(out, name, item, index);
    }
}

// Columns are numbered as in the model, so dragging header sections about does not change their
// keys.
void AddColumns(QList<TTextTarget>& out, const QString& name, QAbstractItemModel* model) {
    for (int i = 0; i < model->columnCount(); ++i) {
        AddEntry(out, name + QStringLiteral("Col") + QString::number(i),
                 model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
                 [model, i](const QString& v) {
                     model->setHeaderData(i, Qt::Horizontal, v, Qt::DisplayRole);
                 });
    }
}

// Entries, headers and nodes that a component owns beside its own caption.
void AddEntryTargets(QList<TTextTarget>& out, QObject* obj, const QString& name) {
    // The item widgets derive from QAbstractItemView, so their branches must come before the
    // general one. There they would lose their items, as their models are not QStandardItemModel.
    if (auto* c = qobject_cast<QComboBox*>(obj)) {
        for (int i = 0; i < c->count(); ++i)
            AddEntry(out, name + QString::number(i), c->itemText(i),
                     [c, i](const QString& v) { c->setItemText(i, v); });
    } else if (auto* g = qobject_cast<QButtonGroup*>(obj)) {
        // Named buttons are not left out here, so such a button has two targets; if both keys have
        // values, the later one in the list wins.
        const QList<QAbstractButton*> buttons = g->buttons();
        for (int i = 0; i < buttons.size(); ++i) {
            QAbstractButton* b = buttons[i];
            AddEntry(out, name + QString::number(i), b->text(),
                     [b](const QString& v) { b->setText(v); });
        }
    } else if (auto* box = qobject_cast<QGroupBox*>(obj)) {
        int i = 0;
        for (QRadioButton* r :
             box->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A named radio button uses up no number: with the second of three named, the first
            // and third get 0 and 1.
            if (!r->objectName().isEmpty()) continue;
            AddEntry(out, name + QString::number(i++), r->text(),
                     [r](const QString& v) { r->setText(v); });
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(obj)) {
        QTreeWidgetItem* header = tree->headerItem();
        for (int i = 0; i < tree->columnCount(); ++i)
            AddEntry(out, name + QStringLiteral("Col") + QString::number(i), header->text(i),
                     [header, i](const QString& v) { header->setText(i, v); });
        int index = 0;
        // Starting from the invisible root makes the top-level items ordinary children, numbered
        // like the rest.
        AddTreeNodes(out, name, tree->invisibleRootItem(), &index);
    } else if (auto* list = qobject_cast<QListWidget*>(obj)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            AddEntry(out, name + QString::number(i), item->text(),
                     [item](const QString& v) { item->setText(v); });
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(obj)) {
        for (int i = 0; i < table->columnCount(); ++i) {
            QTableWidgetItem* h = table->horizontalHeaderItem(i);
            AddEntry(out, name + QStringLiteral("Col") + QString::number(i),
                     h ? h->text() : QString(), [table, i](const QString& v) {
                         // A column may have no header item yet; one is made when a translation
                         // arrives, and the table takes ownership of it.
                         if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
                             item->setText(v);
                         else
                             table->setHorizontalHeaderItem(i, new QTableWidgetItem(v));
                     });
        }
        // The key holds the row itself, so a row with an empty first cell leaves a gap: rows 0 and
        // 2 keep the numbers 0 and 2.
        for (int i = 0; i < table->rowCount(); ++i)
            if (QTableWidgetItem* item = table->item(i, 0))
                AddEntry(out, name + QString::number(i), item->text(),
                         [item](const QString& v) { item->setText(v); });
    } else if (auto* view = qobject_cast<QAbstractItemView*>(obj)) {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        if (qobject_cast<QTreeView*>(view) || qobject_cast<QTableView*>(view))
            AddColumns(out, name, model);
        // A proxy over a standard model fails this cast, so its rows keep their texts.
        if (auto* items = qobject_cast<QStandardItemModel*>(model)) {
            int index = 0;
            AddModelNodes(out, name, items->invisibleRootItem(), &index);
        }
    }
}

void AddTargets(QList<TTextTarget>& out, QObject* obj) {
    const QString name = obj->objectName();
    // An unnamed object adds nothing itself, but Walk still goes into its children.
    if (!IsComponentName(name)) return;
    // QMenu is a QWidget too and must be caught before that branch, which would give it a tool tip
    // only.
    if (auto* m = qobject_cast<QMenu*>(obj)) {
        QAction* entry = m->menuAction();
        AddCaptionHint(
            out, name, m->title(), entry->statusTip(), [m](const QString& c) { m->setTitle(c); },
            [entry](const QString& h) {
                entry->setToolTip(h);
                entry->setStatusTip(h);
            });
    } else if (auto* a = qobject_cast<QAction*>(obj)) {
        // The present hint is read from the status tip because QAction::toolTip falls back to the
        // action's text when none was set.
        AddCaptionHint(
            out, name, a->text(), a->statusTip(), [a](const QString& c) { a->setText(c); },
            [a](const QString& h) {
                a->setToolTip(h);
                a->setStatusTip(h);
            });
    } else if (auto* w = qobject_cast<QWidget*>(obj)) {
        AddWidgetTarget(out, w, name);
    }
    // Runs for every named object, so a group box gives both its title and its radio buttons, and
    // a QButtonGroup, which is no widget, just its entries. Derived keys share the section with
    // component names: entry 1 of "List" and a component "List1" read the same key.
    AddEntryTargets(out, obj, name);
}

// A widget that is a window of its own (a dialog) has its own section. Menus
// and floating docks are windows to Qt but parts of this window.
bool IsOtherWindow(QObject* obj) {
    auto* w = qobject_cast<QWidget*>(obj);
    return w && w->isWindow() && !qobject_cast<QMenu*>(w) && !qobject_cast<QDockWidget*>(w);
}

void Walk(QList<TTextTarget>& out, QObject* parent) {
    // This is the live child list, so collecting must not add or remove children; the setters run
    // only after the walk.
    for (QObject* child : parent->children()) {
        // Skips the whole subtree, so nothing inside a dialog is collected either.
        if (IsOtherWindow(child)) continue;
        AddTargets(out, child);
        Walk(out, child);
    }
}

}  // namespace

QList<TTextTarget> TextTargets(QWidget* window) {
    QList<TTextTarget> out;
    if (!window) return out;
    const QString name = window->objectName();
    if (IsComponentName(name)) {
        // The window is handled here because Walk begins with its children.
        AddCaptionHint(
            out, name, window->windowTitle(), window->toolTip(),
            [window](const QString& c) { window->setWindowTitle(c); },
            [window](const QString& h) { window->setToolTip(h); });
    }
    Walk(out, window);
    return out;
}

void TranslateForm(const TLngList& languages, QWidget* window) {
    if (!window || !languages.HasValidCurrent()) return;
    const QString section = window->objectName();
    for (const TTextTarget& target : TextTargets(window)) {
        const std::optional<QString> value = languages.RawValue(section, target.Key);
        // A missing or empty value keeps the text shown now.
        if (!value || value->isEmpty()) continue;
        if (target.Kind == TTextTarget::Entry) {
            // Entries are not split, so an exclamation mark in one stays part of the text.
            target.Apply(*value, QString());
        } else {
            QString caption, hint;
            SplitCaptionHint(*value, &caption, &hint);
            // Either part may be empty here; the setter built by AddCaptionHint skips it.
            target.Apply(caption, hint);
        }
    }
}

}  // namespace orvane
