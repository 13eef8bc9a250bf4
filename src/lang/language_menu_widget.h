// The main window's "&Language" menu and the switch to a language.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace orvane {

class TLngList;
class TWeekDayNames;

// Fills the menu from a scanned list (FillLanguageMenu). Without any language
// file the menu is disabled and a warning box shows "MsgNoLngFile" (which then
// reads "???").
void BuildLanguageMenu(QMenu* menu, const TLngList& languages, int chosen,
                       std::function<void(int index)> onChoose, QWidget* owner);

// One checkable, exclusive entry per language in list order: caption Title,
// enabled when the file is valid, data = its index, tool and status tip the
// file's Problem; the chosen one (an index, -1 for none) is checked. A click on
// an entry calls onChoose with its index. Entries of an earlier fill are removed.
void FillLanguageMenu(QMenu* menu, const TLngList& languages, int chosen,
                      std::function<void(int index)> onChoose);

// What a language switch touches besides the list itself.
struct TLanguageTargets {
    QList<QWidget*> Windows;               // translated in this order; the main window first
    std::function<void()> RebuildRunMenu;  // its "$" captions come from the language
    std::function<void()> OptionsTexts;    // the options dialog's sound names and file dialog title
    std::function<void()> InfoPanelTexts;  // the info panel re-reads its headers and hints
    TWeekDayNames* DayNames = nullptr;     // reloaded last
};

// Switches the program to a language: Select, translate each window, rebuild
// the run menu, the options dialog's own texts, the info panel's texts, then the
// weekday names. An index outside the list changes nothing.
void ApplyLanguage(TLngList& languages, int index, const TLanguageTargets& targets);

}  // namespace orvane
