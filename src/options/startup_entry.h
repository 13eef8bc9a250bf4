// Launch at log-in as the options see it: the autostart entry follows the
// option StartUp at once when it changes, and after the settings were read it
// is brought in line with the value read, so it starts the executable of this
// run even when the program was moved.
#pragma once

#include <QString>

namespace orvane {

class TStartupEntry {
  public:
    // The user's autostart entry, for the executable of this run.
    TStartupEntry();

    QString File;
    QString Executable;
    // Off in the demo, which never touches the entry.
    bool Enabled = true;

    // The start-up switch: written anew when on, removed when off.
    bool Switch(bool on);
    // The alignment: written when on and missing or starting another program,
    // removed when off.
    bool Align(bool on);

    // The file and the system's words when the last change failed; empty when
    // it succeeded.
    const QString& Problem() const { return Failure; }

  private:
    bool Done(bool ok, const QString& why);

    QString Failure;
};

}  // namespace orvane
