// Where Orvane keeps its own files and finds its read-only side files.
#pragma once

#include <QString>

namespace orvane {

// $ORVANE_HOME; else the executable's folder when orvane.portable stands beside
// it; else $XDG_DATA_HOME/orvane. Created when missing. No trailing slash.
QString HomeFolder();
QString HomeFile(const QString& name);

// Where records the log could not take wait for the next start:
// $XDG_STATE_HOME/orvane/unsaved.txt (~/.local/state when unset).
QString UnsavedRecordsFile();

// Read-only side files: the home folder first, then <prefix>/share/orvane, then
// the source tree's data/ when run from a build folder. No trailing slash.
QString DataFolder();
// The first of the places above that has the file; the installed place when none has.
QString DataFile(const QString& relative);

// Copies runmenu.ini and report.css into the home folder when missing there.
void SeedHomeFolder();

}  // namespace orvane
