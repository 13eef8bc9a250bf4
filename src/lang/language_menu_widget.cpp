/*
 * Fills a menu with one checkable entry per language of a scanned list and carries a change of
 * language through the user interface. BuildLanguageMenu leaves the entries to FillLanguageMenu
 * and adds what an empty list needs. An entry passes its list index to onChoose and changes
 * nothing else itself; nothing here links a click to ApplyLanguage, so that is up to the callback.
 */
#include "lang/language_menu_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "lang/lng_list.h"
#include "lang/translate_form_widget.h"
#include "util/format.h"
#include "util/message_box.h"

namespace orvane {

namespace {
// Marks the entries and the group this helper made, so a refill removes only them.
const char* const LanguageEntryProperty = "orvaneLanguageEntry";
}  // namespace

void BuildLanguageMenu(QMenu* menu, const TLngList& languages, int chosen,
                       std::function<void(int index)> onChoose, QWidget* owner) {
    const bool any = languages.LanguageCount() > 0;
    FillLanguageMenu(menu, languages, chosen, std::move(onChoose));
    menu->setEnabled(any);
    menu->menuAction()->setEnabled(any);
    if (!any)
        ShowMessageBox(owner, QStringLiteral("Orvane"),
                       languages.Message(QStringLiteral("MsgNoLngFile")), MbOk | MbIconWarning);
}

void FillLanguageMenu(QMenu* menu, const TLngList& languages, int chosen,
                      std::function<void(int index)> onChoose) {
    // actions() returns a list of its own, so entries can be removed and deleted while the loop
    // walks it. Actions without the property stay in the menu.
    for (QAction* a : menu->actions()) {
        if (a->property(LanguageEntryProperty).toBool()) {
            menu->removeAction(a);
            delete a;
        }
    }
    for (QActionGroup* g : menu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        if (g->property(LanguageEntryProperty).toBool()) delete g;

    menu->setToolTipsVisible(true);
    auto* group = new QActionGroup(menu);
    group->setProperty(LanguageEntryProperty, true);
    group->setExclusive(true);
    for (int i = 0; i < languages.LanguageCount(); ++i) {
        const TLngInfo* info = languages.LanguageInfo(i);
        auto* entry = new QAction(info->Title, menu);
        entry->setProperty(LanguageEntryProperty, true);
        entry->setCheckable(true);
        entry->setEnabled(info->Valid);
        // Says why a language cannot be chosen when its file could not be read.
        entry->setToolTip(info->Problem);
        entry->setStatusTip(info->Problem);
        entry->setData(i);
        // With chosen at -1 no index matches and no entry is checked.
        entry->setChecked(i == chosen);
        group->addAction(entry);
        menu->addAction(entry);
        // Each connection holds its own copy of onChoose and i, so both outlive this call; it ends
        // when a refill deletes the entry.
        QObject::connect(entry, &QAction::triggered, menu, [onChoose, i] {
            if (onChoose) onChoose(i);
        });
    }
}

void ApplyLanguage(TLngList& languages, int index, const TLanguageTargets& targets) {
    // Select would ignore a bad index by itself, but the windows would still be translated and the
    // callbacks run.
    if (!languages.LanguageInfo(index)) return;
    languages.Select(index);
    for (QWidget* window : targets.Windows) TranslateForm(languages, window);
    if (targets.RebuildRunMenu) targets.RebuildRunMenu();
    if (targets.OptionsTexts) targets.OptionsTexts();
    if (targets.InfoPanelTexts) targets.InfoPanelTexts();
    if (targets.DayNames) targets.DayNames->Load(languages);
}

}  // namespace orvane
