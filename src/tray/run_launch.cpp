/*
 * Decides what a program section launches and, as a separate step, launches it. PlanLaunch does
 * the reading, macro expansion and disk lookups and returns a plan without starting anything;
 * Launch then hands the fields that matter for the plan's kind to a launcher. A section that
 * cannot be launched gives a refused plan with the reason in Problem, for which Launch calls
 * nothing and returns false.
 */
#include "tray/run_launch.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tray/run_menu_ini.h"

namespace orvane {

namespace {

bool IsAddress(const QString& program) {
    // A scheme of two letters or more, so that no path is taken for one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // The pattern wants at least two characters before the colon: "mailto:x" matches, "C:/x" does
    // not.
    return scheme.match(program).hasMatch();
}

bool IsDesktopFileName(const QString& name) {
    return name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

// Kind is left at its default, which is Refused.
TLaunchPlan Refused(const QString& why) {
    TLaunchPlan plan;
    plan.Problem = why;
    return plan;
}

}  // namespace

TLaunchPlan PlanLaunch(const TRunMenuIni& ini, const QString& section, const TRunMacros& macros) {
    const QString program =
        ExpandMacros(ini.Value(section, QStringLiteral("program")), macros).trimmed();
    if (program.isEmpty()) return Refused(QStringLiteral("no program"));

    QStringList arguments;
    if (!SplitShellWords(ini.Value(section, QStringLiteral("params")), &arguments))
        return Refused(QStringLiteral("a quote in the parameters is not closed"));
    // The words are fixed by now, so blanks or quotes in a macro's value can neither split a word
    // nor open a quote.
    for (QString& word : arguments) word = ExpandMacros(word, macros);

    TLaunchPlan plan;
    plan.WorkingFolder = ExpandMacros(ini.Value(section, QStringLiteral("homedir")), macros);

    if (IsAddress(program)) {
        plan.Url = QUrl(program, QUrl::StrictMode);
        if (!plan.Url.isValid()) return Refused(QStringLiteral("not a valid address"));
        plan.Kind = TLaunchPlan::Open;
        return plan;
    }

    QString path;
    const bool folderGiven = !plan.WorkingFolder.isEmpty();
    // With "homedir" set to "/opt/x", the program "bin/tool" becomes "/opt/x/bin/tool"; without
    // it, the path counts from the current folder of the process.
    if (program.contains(u'/')) {
        // A relative path starts from the working folder, when one is given.
        path = QDir::isAbsolutePath(program) || !folderGiven
                   ? program
                   : QDir(plan.WorkingFolder).filePath(program);
    } else if (IsDesktopFileName(program)) {
        path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, program);
    } else {
        path = QStandardPaths::findExecutable(program);
    }
    const QFileInfo info(path);
    // Both lookups by name answer an empty path when they find nothing.
    if (path.isEmpty() || !info.exists()) return Refused(QStringLiteral("not found"));

    // Folders come first because they usually carry the execute permission too and would otherwise
    // reach the executable branch.
    if (info.isDir()) {
        plan.Kind = TLaunchPlan::Open;
        plan.Url = QUrl::fromLocalFile(info.absoluteFilePath());
    } else if (IsDesktopFileName(path)) {
        // Comes before the executable test, since a .desktop file may be marked executable and
        // would then be started as a program itself.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            return Refused(QStringLiteral("gio, which starts .desktop files, is missing"));
        plan.Kind = TLaunchPlan::Start;
        plan.Program = gio;
        plan.Arguments = QStringList{QStringLiteral("launch"), info.absoluteFilePath()} + arguments;
    } else if (info.isExecutable()) {
        plan.Kind = TLaunchPlan::Start;
        plan.Program = info.absoluteFilePath();
        plan.Arguments = arguments;
        // Looks at the name as written, not at the resolved path: a program found on PATH also has
        // a full path by now but keeps the folder empty.
        if (!folderGiven && program.contains(u'/')) plan.WorkingFolder = info.absolutePath();
    } else {
        // The opener takes no parameters.
        plan.Kind = TLaunchPlan::Open;
        plan.Url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    // The opener is given no folder; the value has already done its work in resolving a relative
    // program.
    if (plan.Kind == TLaunchPlan::Open) plan.WorkingFolder.clear();
    return plan;
}

bool TSystemLauncher::StartDetached(const QString& program, const QStringList& arguments,
                                    const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool TSystemLauncher::OpenUrl(const QUrl& url) {
    // The opener is the desktop's, which a run without windows has none of.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QDesktopServices::openUrl(url);
}

bool Launch(const TLaunchPlan& plan, TLauncher& launcher) {
    switch (plan.Kind) {
        case TLaunchPlan::Start:
            return launcher.StartDetached(plan.Program, plan.Arguments, plan.WorkingFolder);
        case TLaunchPlan::Open:
            return launcher.OpenUrl(plan.Url);
        case TLaunchPlan::Refused:
            break;
    }
    return false;
}

}  // namespace orvane
