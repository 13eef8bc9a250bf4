// The program's entry: the command line, the one instance per user, the
// uninstall, and for a normal start the main window and its message loop.
#include <QApplication>
#include <QThread>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/command_line.h"
#include "app/demo_mode.h"
#include "app/orvane_core.h"
#include "app/orvane_main_form.h"
#include "app/single_instance.h"
#include "dialogs/splash_form.h"
#include "infopanel/info_panel_form.h"
#include "options/options_form.h"
#include "platform/diagnostic_log.h"
#include "platform/file_size_signal.h"
#include "platform/hot_key_grab_x11.h"
#include "platform/scripted_link_source.h"
#include "platform/sound_player_multimedia.h"
#include "platform/system_clock.h"
#include "platform/system_link_source.h"
#include "platform/termination_signals.h"
#include "report/report_menu_widget.h"
#include "util/message_box.h"
#include "util/message_box_widget.h"
#include "util/paths.h"

using namespace orvane;

namespace {

// Lets the closing instance finish what it writes before the settings go.
constexpr unsigned long UninstallWaitMs = 1000;
// orvanectl holds the run lock and the home folder's lock for the moment it
// imports into the log; a lock held longer without an answer is an instance
// whose socket is gone, or one of another session.
constexpr int LockWaitMs = 5000;

int Uninstall() {
    QThread::msleep(UninstallWaitMs);
    const int status = ClearRegistryData();
    WriteDiagnosticStep(QStringLiteral("Clear registry data"), status);
    return 0;
}

// The links the run follows: the built-in timeline in the demo, the system's otherwise.
std::unique_ptr<TLinkSource> MakeLinkSource(bool demo, const TClock& clock) {
    if (demo) {
        auto scripted = std::make_unique<TScriptedLinkSource>(clock);
        scripted->LoadText(DemoTimeline());
        return scripted;
    }
    return std::make_unique<TSystemLinkSource>(QStringLiteral("/"));
}

// On standard error, and in a box where there is a display to show it on.
int Refuse(const QString& text, bool visible) {
    std::fprintf(stderr, "orvane: %s\n", qUtf8Printable(text));
    if (visible) ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconError);
    return 1;
}

// Without a lock two trackers could run and log every call twice.
int RefuseToRun(const QString& why, bool visible) {
    return Refuse(QStringLiteral("Orvane cannot make sure that it runs only once: %1.").arg(why),
                  visible);
}

int RunMainWindow(QCoreApplication& app, TSingleInstance& instance, const TClock& clock, bool demo,
                  bool visible) {
    SeedHomeFolder();
    TMultimediaSoundPlayer player(visible ? std::function<void()>(WidgetBeep)
                                          : std::function<void()>());
    std::unique_ptr<TLinkSource> links = MakeLinkSource(demo, clock);
    auto* system = dynamic_cast<TSystemLinkSource*>(links.get());
    // Before the core, which lets the key go as it ends.
    TX11HotKeyGrab hotKey;
    TOrvaneCore core(std::move(links), clock, player);
    core.HotKey().SetGrab(&hotKey);
    if (system) {
        // The watched interfaces follow the option, from the settings' load on.
        system->SetWatchInterfaces(core.Options().WatchInterfaces());
        QObject::connect(&core.Options(), &TOptions::Changed, &core, [&core, system](TOptionId id) {
            if (id == TOptionId::WatchInterfaces)
                system->SetWatchInterfaces(core.Options().WatchInterfaces());
        });
    }
    TOrvaneMainForm form(core);
    // orvanectl import hands its file here, so that only this run writes the log.
    form.ReportMenus()->ServeImports(instance);
    // Made after the main window and gone before it, writing its settings.
    TFrmInfoPanel panel(core);
    form.SetInfoPanel(&panel);
    // Lives until the end, hidden while not shown; gone before the panel it acts on.
    TFrmOptions options(core, &panel, &form);
    form.SetOptionsDialog(&options);
    // The demo never touches the user's log-in start.
    options.Startup().Enabled = !demo;
    TTerminationSignals termination;
    QObject::connect(&instance, &TSingleInstance::RaiseRequested, &form,
                     &TOrvaneMainForm::BringToFront);
    QObject::connect(&instance, &TSingleInstance::QuitRequested, &form,
                     &TOrvaneMainForm::MnuExitClick, Qt::QueuedConnection);
    QObject::connect(&termination, &TTerminationSignals::TerminationRequested, &form,
                     &TOrvaneMainForm::MnuExitClick, Qt::QueuedConnection);
    QObject::connect(&form, &TOrvaneMainForm::MainFormClosed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    form.show();
    if (TFrmSplash::Wanted(core.Store())) form.ShowSplash();
    form.StartPolling();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is written: a file size limit fails a write, never the run.
    CatchFileSizeSignal();
    // The long options need no display, so they come before any Qt set-up.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help") {
            std::fputs(qPrintable(HelpText()), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("orvane %s\n", ORVANE_VERSION);
            return 0;
        }
    }
    // The demo's folders replace the user's before anything reads them.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) != DemoArgument) continue;
        if (PrepareDemoEnvironment().isEmpty()) {
            std::fputs("orvane: no folder for the demo could be made in the temporary folder\n",
                       stderr);
            return 1;
        }
        break;
    }

    if (ShouldUseXcb(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                     qEnvironmentVariable("WAYLAND_DISPLAY"),
                     qEnvironmentVariable("XDG_SESSION_TYPE")))
        qputenv("QT_QPA_PLATFORM", "xcb");

    const bool windows = WindowSystemAvailable();
    std::unique_ptr<QCoreApplication> app(windows ? new QApplication(argc, argv)
                                                  : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    const bool visible = windows && WindowsVisible();
    if (visible) {
        InstallWidgetMessageBox();
        QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    }

    // Other long options have the letter "-" as keys, which the command line
    // passes over; --demo it takes whole.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    TCommandLine commandLine;
    if (!ParseCommandLine(arguments, &commandLine, visible ? ShowKeyListBox : PrintKeyList))
        return 0;

    // The one clock of the run: the trace, the core and the demo's timeline take it.
    const TSystemClock clock;
    if (commandLine.DiagnosticMode) {
        SetDiagnosticLog(HomeFile(QStringLiteral("errlog.txt")), clock);
        WriteDiagnosticLine();
        WriteDiagnosticLine(QStringLiteral("Start"));
    }

    QString why;
    const QString folder = TSingleInstance::InstanceFolder(&why);
    if (folder.isEmpty()) {
        if (commandLine.UninstallMode) return Uninstall();  // no instance can be running
        return RefuseToRun(why, visible);
    }
    TSingleInstance instance(folder, TSingleInstance::InstanceName(commandLine.DemoMode));
    if (instance.OtherInstanceRunning()) {
        if (!commandLine.UninstallMode) {
            if (instance.RaiseOrWaitForLock(LockWaitMs) !=
                TSingleInstance::TOtherInstance::LockFree)
                return 0;
        } else {
            instance.SendQuitAndWait();
        }
    }
    if (commandLine.UninstallMode) return Uninstall();

    if (!windows) {
        std::fputs(
            "orvane: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
            stderr);
        return 1;
    }
    switch (instance.Listen()) {
        case TSingleInstance::TListenResult::Listening:
            break;
        case TSingleInstance::TListenResult::OtherInstance:
            // Started at the same moment as another one, which won.
            instance.SendRaise();
            return 0;
        case TSingleInstance::TListenResult::NoSocket:
            // The lock keeps this the only tracker; later starts cannot reach it.
            std::fprintf(stderr, "orvane: cannot listen on %s: %s\n",
                         qPrintable(instance.SocketName()), qPrintable(instance.ErrorText()));
            break;
        case TSingleInstance::TListenResult::Failed:
            return RefuseToRun(instance.ErrorText(), visible);
    }
    // A run started from another session, or with another $XDG_RUNTIME_DIR,
    // finds no instance above, yet must not write the same log.
    const QString home = HomeFolder();
    switch (instance.LockHomeFolder(home, LockWaitMs)) {
        case TRunLock::TResult::Taken:
            break;
        case TRunLock::TResult::HeldByAnother:
            return Refuse(QStringLiteral("Another Orvane uses the folder %1 and writes the log "
                                         "there. It was started in another session or with "
                                         "another environment, so it cannot be brought to the "
                                         "front from here; this start ends, so that no call is "
                                         "logged twice.")
                              .arg(home),
                          visible);
        case TRunLock::TResult::Failed:
            return RefuseToRun(instance.ErrorText(), visible);
    }

    try {
        return RunMainWindow(*app, instance, clock, commandLine.DemoMode, visible);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane: %s\n", e.what());
    } catch (...) {
        std::fputs("orvane: the main window could not be created\n", stderr);
    }
    return 1;
}
