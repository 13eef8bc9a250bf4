// What choosing a program entry of the run menu starts: a program section's
// "program", "params" and "homedir" turned into one launch, and the launch.
// Nothing is ever handed to a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "tray/run_macros.h"

namespace orvane {

class TRunMenuIni;

struct TLaunchPlan {
    enum TKind {
        Refused,  // Problem says why
        Start,    // an executable, started with the arguments in the working folder
        Open,     // a document, a folder or an address, handed to the desktop's opener
    };
    TKind Kind = Refused;
    QString Program;  // a .desktop file is started through "gio launch"
    QStringList Arguments;
    QString WorkingFolder;  // empty: Orvane's own
    QUrl Url;
    QString Problem;
};

// The launch a program section describes. "program" names an executable (a
// path, or a name found on PATH), a .desktop file (a path, or a name found in
// the applications folders), a document, a folder or an address. "params" is
// split into words as a shell would split it, then the macros are expanded in
// each word, so a folder with blanks stays one word. The working folder is
// "homedir", or for an executable named by its path the folder of that path, or
// none (Orvane's own).
TLaunchPlan PlanLaunch(const TRunMenuIni& ini, const QString& section, const TRunMacros& macros);

// The calls a launch makes; tests record them.
class TLauncher {
  public:
    virtual ~TLauncher() = default;
    virtual bool StartDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) = 0;
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// QProcess::startDetached and QDesktopServices::openUrl.
class TSystemLauncher : public TLauncher {
  public:
    bool StartDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder) override;
    bool OpenUrl(const QUrl& url) override;
};

// False when nothing was started; a launch that fails says nothing to the user.
bool Launch(const TLaunchPlan& plan, TLauncher& launcher);

}  // namespace orvane
