// The run menu as runmenu.ini describes it: its entries, their captions,
// commands and icon sources, and the built-in commands.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "tray/run_macros.h"

namespace orvane {

class TRunMenuIni;

// The commands that start with "@". Any other "@" command does nothing.
enum class TRunCommand {
    None,  // an empty command
    ProgramSection,
    ShowAbout,
    ShowHelpContents,
    ShowLog,
    Disconnect,
    DoExit,
    ShowOptions,
    BuildRunMenu,
    UnknownBuiltIn,
};
// Built-in names compare exactly, with case.
TRunCommand CommandKind(const QString& command);

struct TRunMenuEntry {
    enum TKind { Item, Submenu, Separator };
    TKind Kind = Item;
    QString Caption;  // "&" marks the access key
    // A built-in command, a program section, or for a submenu the section of its entries.
    QString Command;
    bool Default = false;  // the menu's default entry
    QString IconFile;      // macros expanded; empty for none
    int IconIndex = 0;
    std::vector<TRunMenuEntry> Entries;  // a submenu's
};

// What reading the menu needs besides the file.
struct TRunMenuContext {
    // The text of a "$" caption's key in the main window's section of the
    // current language ("???" when absent).
    std::function<QString(const QString& key)> LanguageText;
    TRunMacros Macros;
    QString FolderIcon;  // the icon of a submenu that names none
};

// A section names at most this many entries, "0" to "99".
inline constexpr int RunMenuKeys = 100;
// A file whose sections name each other in wide trees could otherwise make a
// menu of billions of entries: past these no entry is added.
inline constexpr int MaxRunMenuEntries = 5000;
inline constexpr int MaxRunMenuDepth = 16;

// The non-empty comma-separated fields of a value, as they stand (not trimmed).
QStringList SplitFields(const QString& value);

// The entries of section "Root" and, recursively, of the sections their
// submenus name; a section already being read higher up in the same chain is
// not read again, so its submenu stays empty.
std::vector<TRunMenuEntry> ReadRunMenu(const TRunMenuIni& ini, const TRunMenuContext& context);

// The path of indexes to the first entry, depth first, whose command is
// "@Disconnect"; empty when there is none.
std::vector<int> FindDisconnectEntry(const std::vector<TRunMenuEntry>& entries);

}  // namespace orvane
