#include "app/orvane_main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <exception>

#include "browser/log_browser_widget.h"
#include "dialogs/about_form.h"
#include "dialogs/splash_form.h"
#include "infopanel/info_panel_form.h"
#include "lang/language_menu_widget.h"
#include "options/options_form.h"
#include "platform/diagnostic_log.h"
#include "report/report_menu_widget.h"
#include "restrictions/restriction_form.h"
#include "settings/placement_widget.h"
#include "util/paths.h"

namespace orvane {

namespace {

constexpr int DesignWidth = 542;
constexpr int DesignHeight = 208;
constexpr int MinimumWidth = 500;
constexpr int MinimumHeight = 200;
constexpr int DefaultHeight = 250;

}  // namespace

TOrvaneMainForm::TOrvaneMainForm(TOrvaneCore& core, QWidget* parent)
    : QMainWindow(parent), CoreRef(core) {
    setObjectName(QStringLiteral("OrvaneMainForm"));
    FormCreate();
}

TOrvaneMainForm::~TOrvaneMainForm() { FormDestroy(); }

QString TOrvaneMainForm::VersionText() { return QStringLiteral(ORVANE_VERSION); }

QString TOrvaneMainForm::CaptionText() { return QStringLiteral("Orvane ") + VersionText(); }

void TOrvaneMainForm::FormCreate() {
    int step = 0;
    try {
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
        CreateBrowser();
        TrayIcon = new TTrayIconWidget(CoreRef, this);
        TrayIcon->RunMenu().SetCommand(TRunCommand::DoExit, [this] { MnuExitClick(); });
        TrayIcon->RunMenu().SetCommand(TRunCommand::ShowAbout, [this] { MnuAboutClick(); });
        CoreRef.SetWindow(this);
        CoreRef.Loop().SetBoxOwner(this);
        CoreRef.Restrictions().SetSink(this);

        step = 4;
        if (!RestorePlacement(this, CoreRef.Store(), TOrvaneCore::MainSection())) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const int width = screen ? screen->geometry().width() : DesignWidth;
            move(0, 0);
            resize(width, DefaultHeight);
        }
        step = 10;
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
    // The options dialog, above the exit.
    MnuOptions = new QAction(QStringLiteral("&Options..."), log);
    MnuOptions->setObjectName(QStringLiteral("MnuOptions"));
    log->insertAction(MnuExit, MnuOptions);
    log->insertSeparator(MnuExit);
    connect(MnuOptions, &QAction::triggered, this, &TOrvaneMainForm::ShowOptions);

    MnuLanguage = menuBar()->addMenu(QStringLiteral("L&anguage"));
    MnuLanguage->setObjectName(QStringLiteral("MnuLanguage"));
    // Enabled once language files were found.
    MnuLanguage->setEnabled(false);
    MnuLanguage->menuAction()->setEnabled(false);
}

void TOrvaneMainForm::FormDestroy() {
    int step = 0;
    try {
        CoreRef.Loop().Stop();
        CoreRef.SetWindow(nullptr);
        CoreRef.Loop().SetBoxOwner(nullptr);
        CoreRef.Restrictions().SetSink(nullptr);
        delete FrmRestriction;  // its placement goes to the settings
        if (FrmSplash) FrmSplash->close();
        delete FrmSplash;
        CoreRef.Store().Sync();
    } catch (const std::exception& e) {
        qWarning("Orvane: destroying the main window: %s", e.what());
        step = 3;
    } catch (...) {
        qWarning("Orvane: destroying the main window failed");
        step = 3;
    }
    WriteDiagnosticStep(QStringLiteral("Destroy main form"), step);
}

void TOrvaneMainForm::StartPolling() { CoreRef.Loop().Start(); }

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
        CoreRef.Close();
    }
    event->accept();
    emit MainFormClosed();
}

void TOrvaneMainForm::BuildLanguageMenu() {
    const int index = CoreRef.ScanLanguages();
    orvane::BuildLanguageMenu(
        MnuLanguage, CoreRef.Languages(), index, [this](int i) { ApplyLanguageIndex(i); }, this);
    if (index >= 0) ApplyLanguageIndex(index);
}

void TOrvaneMainForm::ApplyLanguageIndex(int index) {
    TLanguageTargets targets;
    targets.Windows = {this};
    targets.RebuildRunMenu = [this] {
        if (TrayIcon->RunMenu().Built()) TrayIcon->RunMenu().Build();
    };
    targets.DayNames = &CoreRef.DayNames();
    targets.OptionsTexts = [this] {
        if (OptionsDialog) OptionsDialog->Localize();
    };
    targets.InfoPanelTexts = [this] {
        if (InfoPanel) InfoPanel->Localize(CoreRef.Languages());
    };
    ApplyLanguage(CoreRef.Languages(), index, targets);
    // The title carries the version, which no language file knows.
    setWindowTitle(CaptionText());
    CoreRef.LanguageApplied(index);
    BrowserWidget->LanguageChanged();
}

void TOrvaneMainForm::SetInfoPanel(TFrmInfoPanel* panel) {
    if (InfoPanel) disconnect(InfoPanel, nullptr, this, nullptr);
    InfoPanel = panel;
    CoreRef.Live().SetPanel(panel);
    if (!panel) return;
    connect(panel, &TFrmInfoPanel::RestoreMainWindow, this, &TOrvaneMainForm::BringToFront);
    // The panel's right click opens the run menu with its right edge at the
    // cursor; the menu coming up ends a drag of the panel.
    connect(panel, &TFrmInfoPanel::RunMenuRequested, this, &TOrvaneMainForm::PopupRunMenu);
    connect(&TrayIcon->RunMenu(), &TRunMenuWidget::PopupOpening, panel, &TFrmInfoPanel::CancelDrag);
}

void TOrvaneMainForm::SetOptionsDialog(TFrmOptions* dialog) {
    OptionsDialog = dialog;
    // The run menu's "@ShowOptions" stays greyed until a dialog is there.
    if (!dialog) return;
    TrayIcon->RunMenu().SetCommand(TRunCommand::ShowOptions, [this] { ShowOptions(); });
    // Saved rules may bring other periods and other costs.
    connect(dialog, &TFrmOptions::OptionsSaved, BrowserWidget, [this] {
        TBrowserDispatcher& jobs = BrowserWidget->Browser().Dispatcher();
        jobs.PresetsRequested = true;
        jobs.TotalsRequested = true;
    });
}

bool TOrvaneMainForm::ShowOptions() {
    if (!OptionsDialog) return false;
    const bool ok = OptionsDialog->ShowOptions();
    // Showing the dialog brought the taskbar button back.
    if (isMinimized() || isHidden()) emit CoreRef.HideAppRequested();
    return ok;
}

void TOrvaneMainForm::UpdateInfoPanelVisibility(int connectionCount) {
    if (InfoPanel) InfoPanel->ApplyVisibility(connectionCount);
}

void TOrvaneMainForm::ShowCaption() { setWindowTitle(CaptionText()); }

void TOrvaneMainForm::MinimizeForSave() { showMinimized(); }

void TOrvaneMainForm::SavePlacement() {
    orvane::SavePlacement(this, CoreRef.Store(), TOrvaneCore::MainSection());
}

void TOrvaneMainForm::ShowRestriction(const QString& action, const QString& reason) {
    if (!FrmRestriction) {
        FrmRestriction = new TFrmRestriction(CoreRef.Store(), CoreRef.Languages(),
                                             [this] { return isMinimized() || isHidden(); });
        connect(FrmRestriction, &TFrmRestriction::Done, this, &TOrvaneMainForm::RestrictionDone,
                Qt::QueuedConnection);
        connect(FrmRestriction, &TFrmRestriction::HideAppRequested, &CoreRef,
                &TOrvaneCore::HideAppRequested);
    }
    FrmRestriction->ShowRestriction(action, reason);
}

bool TOrvaneMainForm::RestrictionShown() const {
    // Minimised, it was seen and put aside: the next text brings it back.
    return FrmRestriction && FrmRestriction->isVisible() && !FrmRestriction->isMinimized();
}

void TOrvaneMainForm::RestrictionDone() {
    // A firing between the OK and now showed the window again: it stays.
    if (FrmRestriction && !FrmRestriction->isVisible()) delete FrmRestriction;
}

void TOrvaneMainForm::BuildRunMenu() { TrayIcon->RunMenu().Build(); }

void TOrvaneMainForm::EnableDisconnectItem(bool enabled) {
    TrayIcon->RunMenu().EnableDisconnectItem(enabled);
}

// ---- the about box and the splash

void TOrvaneMainForm::MnuAboutClick() {
    if (FrmAbout) {
        FrmAbout->raise();
        FrmAbout->activateWindow();
        return;
    }
    TFrmAbout about(CoreRef, this);
    FrmAbout = &about;
    about.ShowAbout();
    // Showing the box brought the taskbar button back.
    if (isMinimized() || isHidden()) emit CoreRef.HideAppRequested();
}

void TOrvaneMainForm::ShowSplash() {
    if (FrmSplash) return;
    // No parent: it shows while this window is still hidden or in the tray.
    FrmSplash = new TFrmSplash(CoreRef.Languages());
    connect(
        FrmSplash, &TFrmSplash::Done, this, [this] { delete FrmSplash; }, Qt::QueuedConnection);
    FrmSplash->ShowSplash();
}

// ---- the log browser

void TOrvaneMainForm::CreateBrowser() {
    TOrvaneCore& core = CoreRef;
    const TBrowserServices services{
        core.Log(),
        core.Options(),
        core.Store(),
        core.PriceRules(),
        core.Costs(),
        core.Messages(),
        core.Clock(),
        [&core](int event) { core.Sounds().PlayEventSound(event); },
        [&core] {
            const TLngInfo* info = core.Languages().CurrentLanguage();
            return info && info->Valid ? info->Sign : QString();
        },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        DataFolder() + QStringLiteral("/manual"),
        VersionText(),
    };
    BrowserWidget = new TLogBrowserWidget(services, this);
    QMenu* logMenu = menuBar()->findChild<QMenu*>(QStringLiteral("MnuLog"));
    BrowserWidget->AddMenus(menuBar(), logMenu, MnuExit, MnuLanguage);
    // The report, the export and the import, above "Re&fresh".
    Reports = new TReportMenuWidget(core, *BrowserWidget, this);
    Reports->AddMenus(logMenu, BrowserWidget->MnuRefresh);
    // The about box, last in "&?".
    MnuAbout = BrowserWidget->MnuHelp->addAction(QStringLiteral("&About"));
    MnuAbout->setObjectName(QStringLiteral("MnuAbout"));
    connect(MnuAbout, &QAction::triggered, this, &TOrvaneMainForm::MnuAboutClick);
    // A record written goes into the tree and the list as it is, without a rebuild.
    connect(&core, &TOrvaneCore::RecordWritten, BrowserWidget,
            [this] { BrowserWidget->Browser().FollowLog(); });
}

void TOrvaneMainForm::LoadBrowserState() { BrowserWidget->Browser().LoadBrowserState(); }

void TOrvaneMainForm::SaveBrowserState() { BrowserWidget->Browser().SaveBrowserState(); }

void TOrvaneMainForm::StartDispatcher() { BrowserWidget->Browser().StartDispatcher(); }

void TOrvaneMainForm::MoveDateFilterToNewDay() {
    BrowserWidget->Browser().MoveDateFilterToNewDay();
}

}  // namespace orvane
