// Launch at start-up: the XDG autostart entry of the desktop session.
#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// $XDG_CONFIG_HOME/autostart/orvane.desktop (~/.config when unset).
QString AutostartFile();
// Removes the entry; a missing one is no error.
void RemoveAutostartEntry();

// The desktop entry that starts the executable, its path quoted for Exec.
QByteArray AutostartEntryText(const QString& executable);
// The program an entry file starts: the first argument of its Exec, quoting
// undone. Empty when the file is missing, unreadable or has no Exec.
QString AutostartExecutable(const QString& file);

// Each answers false and why (the file and the system's words) on failure.
// Writes the entry anew, making its folder when missing.
bool WriteAutostartEntry(const QString& file, const QString& executable, QString* why);
// Removes the entry; a missing one is no failure.
bool RemoveAutostartEntry(const QString& file, QString* why);
// The entry exists exactly when wanted, and starts the executable: written
// when missing or starting another program, removed when not wanted.
bool AlignAutostartEntry(const QString& file, bool wanted, const QString& executable, QString* why);

}  // namespace orvane
