#include "app/orvane_main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <exception>

#include "accounting/cost.h"
#include "accounting/live_accounting.h"
#include "accounting/price_rule.h"
#include "app/application_context.h"
#include "app/connection_tracker.h"
#include "lang/language_menu_widget.h"
#include "lang/lng_list.h"
#include "log/zu_log.h"
#include "platform/scripted_link_source.h"
#include "platform/system_link_source.h"
#include "settings/options_ini.h"
#include "settings/settings_store.h"
#include "settings/sound.h"
#include "util/clock.h"
#include "util/diagnostic_log.h"
#include "util/paths.h"
#include "util/placement.h"

namespace orvane {

namespace {

constexpr int DesignWidth = 542;
constexpr int DesignHeight = 208;
constexpr int MinimumWidth = 500;
constexpr int MinimumHeight = 200;
constexpr int DefaultHeight = 250;

}  // namespace

TOrvaneMainForm::TOrvaneMainForm(QWidget* parent, bool demo) : QMainWindow(parent), Demo(demo) {
    setObjectName(QStringLiteral("OrvaneMainForm"));
    FormCreate();
}

TOrvaneMainForm::~TOrvaneMainForm() { FormDestroy(); }

QString TOrvaneMainForm::VersionText() { return QStringLiteral(ORVANE_VERSION); }

QString TOrvaneMainForm::CaptionText() { return QStringLiteral("Orvane ") + VersionText(); }

void TOrvaneMainForm::FormCreate() {
    int step = 0;
    try {
        AppContext = std::make_unique<TApplicationContext>();
        PollLoop = std::make_unique<TPollLoop>(*this, AppContext->Options, this, this);
        setWindowTitle(CaptionText());
        resize(DesignWidth, DesignHeight);
        setMinimumSize(MinimumWidth, MinimumHeight);
        // No close button: the program ends only through its own exit path.
        // The flags go before the placement, since changing them hides a shown window.
        setWindowFlag(Qt::CustomizeWindowHint, true);
        setWindowFlag(Qt::WindowTitleHint, true);
        setWindowFlag(Qt::WindowSystemMenuHint, true);
        setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        CreateMenus();
        setCentralWidget(new QWidget(this));

        // The notifications other parts send; queued, so each is handled
        // between ticks and never inside the code that sent it.
        connect(AppContext.get(), &TApplicationContext::RecordWritten, this,
                &TOrvaneMainForm::ReloadLog, Qt::QueuedConnection);
        connect(AppContext.get(), &TApplicationContext::SplashDone, this,
                &TOrvaneMainForm::DestroySplash, Qt::QueuedConnection);
        connect(AppContext.get(), &TApplicationContext::WarningWindowDone, this,
                &TOrvaneMainForm::DestroyWarningWindow, Qt::QueuedConnection);

        step = 3;
        AppContext->OpenStore();

        // The other parts' objects are made at their own step numbers below.
        step = 31;  // the run menu file object

        step = 4;
        if (!RestorePlacement(this, AppContext->Store(), TApplicationContext::MainSection())) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const int width = screen ? screen->geometry().width() : DesignWidth;
            move(0, 0);
            resize(width, DefaultHeight);
        }

        step = 5;  // the tracked connections, and the links they come from
        if (Demo) {
            auto scripted = std::make_unique<TScriptedLinkSource>(Clock());
            scripted->LoadText(DemoTimeline());
            Links = std::move(scripted);
        } else {
            auto system = std::make_unique<TSystemLinkSource>(
                QStringLiteral("/"), AppContext->Options.WatchInterfaces());
            SystemLinks = system.get();
            Links = std::move(system);
            connect(&AppContext->Options, &TOptions::Changed, this, [this](TOptionId id) {
                if (id == TOptionId::WatchInterfaces && SystemLinks)
                    SystemLinks->SetWatchInterfaces(AppContext->Options.WatchInterfaces());
            });
        }
        step = 6;  // the log and the language list
        Log =
            std::make_unique<TZuLog>(HomeFile(QStringLiteral("orvane.txt")), &AppContext->Options);
        Tracker = std::make_unique<TConnectionTracker>(*Links, *Log, AppContext->Options, Clock());
        connect(Tracker.get(), &TConnectionTracker::RecordWritten, AppContext.get(),
                &TApplicationContext::RecordWritten);
        connect(Tracker.get(), &TConnectionTracker::EnumerationFailed, this,
                [this] { SetTrayIcon(TrayIconError); });
        Languages = std::make_unique<TLngList>();
        PriceRules = std::make_unique<TPriceRules>();
        Costs = std::make_unique<TCostCalculator>(*PriceRules, Log.get());
        Live = std::make_unique<TLiveAccounting>(*Costs, *PriceRules, AppContext->Options, nullptr,
                                                 &Tray);
        step = 7;   // the tree's pictures
        step = 8;   // the close button went with the design, above
        step = 9;   // the traffic counters' buffer
        step = 10;  // the record tree's tool tips off
    } catch (...) {
        WriteDiagnosticStep(QStringLiteral("Create main form"), step);
        throw;
    }
    WriteDiagnosticStep(QStringLiteral("Create main form"), step);
}

void TOrvaneMainForm::CreateMenus() {
    QMenu* log = menuBar()->addMenu(QStringLiteral("&Log"));
    log->setObjectName(QStringLiteral("MnuLog"));
    MnuExit = log->addAction(QStringLiteral("E&xit"));
    MnuExit->setObjectName(QStringLiteral("MnuExit"));
    connect(MnuExit, &QAction::triggered, this, &TOrvaneMainForm::MnuExitClick);

    MnuLanguage = menuBar()->addMenu(QStringLiteral("&Language"));
    MnuLanguage->setObjectName(QStringLiteral("MnuLanguage"));
    // Enabled once language files were found.
    SetLanguageMenuEnabled(false);
}

void TOrvaneMainForm::SetLanguageMenuEnabled(bool enabled) {
    MnuLanguage->setEnabled(enabled);
    MnuLanguage->menuAction()->setEnabled(enabled);
}

void TOrvaneMainForm::FormDestroy() {
    int step = 0;
    try {
        if (PollLoop) PollLoop->Stop();
        step = 3;
        if (AppContext) AppContext->CloseStore();
        step = 4;   // one store serves both registry objects
        step = 41;  // the run menu file object
        step = 5;   // the tracked connections, empty after the close
        Tracker.reset();
        SystemLinks = nullptr;
        Links.reset();
        step = 6;  // the log, saving itself when modified
        Live.reset();
        Costs.reset();
        Log.reset();
        step = 7;  // the language list
        Languages.reset();
        step = 8;  // the traffic counters' buffer
        PollLoop.reset();
        AppContext.reset();
        step = 0;
    } catch (const std::exception& e) {
        qWarning("Orvane: destroying the main window: %s", e.what());
    } catch (...) {
        qWarning("Orvane: destroying the main window failed");
    }
    WriteDiagnosticStep(QStringLiteral("Destroy main form"), step);
}

void TOrvaneMainForm::StartPolling() { PollLoop->Start(); }

void TOrvaneMainForm::BringToFront() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void TOrvaneMainForm::MnuExitClick() {
    ExitRequested = true;
    close();
}

void TOrvaneMainForm::closeEvent(QCloseEvent* event) {
    // The window manager's close (a key, a taskbar menu) is not a way out.
    if (!ExitRequested) {
        event->ignore();
        return;
    }
    if (!CloseDone) {
        CloseDone = true;
        PollLoop->CloseQuery();
    }
    event->accept();
    emit MainFormClosed();
}

void TOrvaneMainForm::ShowSplash() {
    // The splash window hooks in here; it posts SplashDone when it is done.
}

void TOrvaneMainForm::ReloadLog() {
    // A record reached the log. Memory holding changes the file lacks (a record
    // whose append failed) is the newer: a reload would lose them.
    if (Log && !Log->Modified()) Log->Reload();
}

void TOrvaneMainForm::DestroySplash() {
    // The splash window is freed here once it exists.
}

void TOrvaneMainForm::DestroyWarningWindow() {
    // The restriction warning window is freed here once it exists.
}

void TOrvaneMainForm::LoadSettings() {
    TIniHooks hooks;
    hooks.LoadSounds = [](TSettingsStore& store) { Sounds().Load(store); };
    hooks.SaveSounds = [](TSettingsStore& store) { return Sounds().Save(store); };
    hooks.LoadPriceRules = [this](TSettingsStore& store, int* step) {
        PriceRules->Load(store, step);
    };
    hooks.SavePriceRules = [this](TSettingsStore& store) { return PriceRules->Save(store); };
    LoadIni(AppContext->Store(), AppContext->Options, hooks);
}

void TOrvaneMainForm::BuildLanguageMenu() {
    const QString stored = AppContext->Store().ReadText(TApplicationContext::MainSection(),
                                                        QStringLiteral("Language"), QString());
    const int index = orvane::BuildLanguageMenu(
        MnuLanguage, *Languages, stored, [this](int i) { ApplyLanguageIndex(i); }, this);
    if (index >= 0) ApplyLanguageIndex(index);
}

void TOrvaneMainForm::ApplyLanguageIndex(int index) {
    TLanguageTargets targets;
    targets.Windows = {this};
    targets.OptionsTexts = [] { Sounds().SetDescriptions(); };
    ApplyLanguage(*Languages, index, targets);
    // The title carries the version, which no language file knows.
    setWindowTitle(CaptionText());
    if (const TLngInfo* info = Languages->LanguageInfo(index)) ChosenLanguage = info->Sign;
}

void TOrvaneMainForm::SaveBrowserState() {
    if (!ChosenLanguage.isEmpty())
        AppContext->Store().WriteText(TApplicationContext::MainSection(),
                                      QStringLiteral("Language"), ChosenLanguage);
}

void TOrvaneMainForm::LoadState() { Tracker->LoadState(); }

void TOrvaneMainForm::OpenLog() { Log->Open(Clock().Now()); }

void TOrvaneMainForm::PrepareTrafficCounters() { Tracker->PrepareTrafficCounters(); }

void TOrvaneMainForm::PollConnections(TPollLoop& loop) {
    Tracker->PollConnections();
    if (Tracker->TakeChanged()) loop.ConnectionsChanged = true;
    if (Tracker->TakeUpdated()) loop.ConnectionsUpdated = true;
}

int TOrvaneMainForm::ConnectionCount() const { return Tracker->Count(); }

void TOrvaneMainForm::SaveState() { Tracker->SaveState(); }

void TOrvaneMainForm::DropAllConnections() { Tracker->DropAllRecords(); }

void TOrvaneMainForm::PlayEventSound(int sound) { orvane::PlayEventSound(sound); }

void TOrvaneMainForm::RemoveOldRecords() { Log->RemoveOldRecords(); }

void TOrvaneMainForm::ClearConnections() { Tracker->ClearConnections(); }

void TOrvaneMainForm::LiveAccounting() { Live->Run(LiveConnections(Tracker->Connections())); }

void TOrvaneMainForm::SetTrayIcon(int icon) {
    Tray.SetIcon(icon);
    if (icon == TrayIconError && !Tracker->ErrorHint().isEmpty())
        Tray.SetHint(Tracker->ErrorHint());
}

void TOrvaneMainForm::ShowCaption() { setWindowTitle(CaptionText()); }

void TOrvaneMainForm::MinimizeForSave() { showMinimized(); }

void TOrvaneMainForm::SavePlacement() {
    orvane::SavePlacement(this, AppContext->Store(), TApplicationContext::MainSection());
}

}  // namespace orvane
