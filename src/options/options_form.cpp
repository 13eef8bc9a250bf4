/*
 * Builds the options dialog in code and keeps its controls in step with the program's settings.
 * Most check boxes and number edits are bound to an option: a user's change is written to the
 * options at once, and a change from elsewhere comes back through OptionChanged and ShowOption,
 * with Writing stopping the echo. The info panel's looks and the sounds go straight to the panel
 * and to the sound list instead. ShowOptions fills what depends on the moment, runs the dialog,
 * and on OK saves the settings and emits OptionsSaved.
 */
#include "options/options_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <iterator>
#include <tuple>

#include "accounting/price_rule_editor_widget.h"
#include "accounting/week_days_form.h"
#include "app/orvane_core.h"
#include "browser/log_browser.h"
#include "controls/accessible_names_widget.h"
#include "controls/control_builders_widget.h"
#include "controls/exclamation_guard_widget.h"
#include "controls/icon_strip_widget.h"
#include "controls/zu_led_widget.h"
#include "controls/zu_num_edit_widget.h"
#include "infopanel/graph_history.h"
#include "infopanel/info_panel_form.h"
#include "lang/lng_list.h"
#include "lang/translate_form_widget.h"
#include "log/log_names.h"
#include "options/connection_list.h"
#include "platform/diagnostic_log.h"
#include "platform/local_user.h"
#include "platform/ppp_peers.h"
#include "restrictions/rest_rule_editor_widget.h"
#include "util/message_box.h"
#include "util/paths.h"
#include "util/placement.h"

namespace orvane {

namespace {

// The place in the settings store where the last open page is kept: FormDestroy writes it, and the
// next FormCreate reads it back.
const QString OptionsSection = QStringLiteral("Options");
const QString PageValue = QStringLiteral("Page");
// Three characters, so these edits take at most 999.
constexpr int ShortNumberLength = 3;  // days and initial counters
constexpr int SampleWidth = 160;
constexpr int SampleHeight = 48;

// A failure inside a numbered step: the step's number reaches the box.
struct TStepFailed {
    int Step;
};

// The caption given here is the English one that stands until TranslateForm runs. The parent owns
// the group box.
QGroupBox* Group(QWidget* parent, const char* name, const char* caption) {
    auto* g = new QGroupBox(QString::fromLatin1(caption), parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter would then press
    // whichever of them has the focus. With this off, Enter stays with OK.
    b->setAutoDefault(false);
    return b;
}

QWidget* Page(QTabWidget* pages, const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    // The page is made without a parent, and the tab widget takes it over here. Its index is the
    // order of these calls, which the stored page number and the help sections in ButHelpClick
    // rely on.
    pages->addTab(page, QString::fromLatin1(caption));
    return page;
}

// A number edit between its label and its unit.
QHBoxLayout* NumberRow(QWidget* before, TZuNumEdit* edit, QLabel* unit) {
    auto* row = new QHBoxLayout;
    // Both the leading widget and the unit may be null and are then left out. The stretch at the
    // end keeps the row packed to the left.
    if (before) row->addWidget(before);
    row->addWidget(edit);
    if (unit) row->addWidget(unit);
    row->addStretch(1);
    return row;
}

}  // namespace

// The core is held by reference and must outlive the dialog. The panel may be null: the handlers
// that use it check first, and the controls for it then change nothing but themselves.
TFrmOptions::TFrmOptions(TOrvaneCore& core, TFrmInfoPanel* panel, QWidget* parent)
    : QDialog(parent), Core(core), Panel(panel) {
    setObjectName(QStringLiteral("FrmOptions"));
    FormCreate();
}

TFrmOptions::~TFrmOptions() { FormDestroy(); }

void TFrmOptions::FormCreate() {
    const QString label = QStringLiteral("Create options");
    // Names the part of the work under way. An exception leaves it at that part's number, and only
    // a full run sets it to 0, so a failure while translating is written to the diagnostic log as
    // 5.
    int step = 1;
    try {
        setWindowTitle(QStringLiteral("Orvane - Options"));
        // Closing this dialog must not count as closing the last window, or Qt could end the
        // program while the main window is hidden.
        setAttribute(Qt::WA_QuitOnClose, false);
        // Modal to the main window alone: the warning window and the panel,
        // which have no owner, stay usable.
        setWindowModality(Qt::WindowModal);
        // Cleaned the same way as the names in the log. It is read once here and handed to the
        // restrictions editor each time the connection lists are built.
        CurrentUser = CleanLogName(SystemUserName());
        // The colour and font dialogs sit behind replaceable functions, so a caller can supply a
        // choice without a window. Qt reports a cancelled colour dialog by an invalid colour,
        // which becomes an empty answer here; the click handlers then change nothing.
        ChooseColor = [this](const QColor& initial) -> std::optional<QColor> {
            const QColor c = QColorDialog::getColor(initial, this);
            if (!c.isValid()) return std::nullopt;
            return c;
        };
        ChooseFont = [this](const QFont& initial) -> std::optional<QFont> {
            bool ok = false;
            const QFont f = QFontDialog::getFont(&ok, initial, this);
            if (!ok) return std::nullopt;
            return f;
        };

        step = 2;
        Pages = new QTabWidget(this);
        Pages->setObjectName(QStringLiteral("Pages"));
        TabGeneral = Page(Pages, "TabGeneral", "General");
        TabInfoPanel = Page(Pages, "TabInfoPanel", "Info Panel");
        TabLog = Page(Pages, "TabLog", "Log");
        TabAccounting = Page(Pages, "TabAccounting", "Accounting");
        TabRestrictions = Page(Pages, "TabRestrictions", "Restrictions");
        TabColumns = Page(Pages, "TabColumns", "Columns");
        TabSound = Page(Pages, "TabSound", "Sound");
        // The pages are built before any option signal is connected, because OptionChanged and
        // ApplyEnabling reach for controls on several pages at once.
        BuildGeneralPage();
        BuildInfoPanelPage();
        BuildLogPage();
        BuildAccountingPage();
        BuildRestrictionsPage();
        BuildColumnsPage();
        BuildSoundPage();

        // Made without the Button helper, since this is the one button that Enter should press.
        ButOK = new QPushButton(QStringLiteral("OK"), this);
        ButOK->setObjectName(QStringLiteral("ButOK"));
        ButOK->setDefault(true);
        ButCancel = Button(this, "ButCancel", "Cancel");
        ButHelp = Button(this, "ButHelp", "Help");
        connect(ButOK, &QPushButton::clicked, this, &QDialog::accept);
        connect(ButCancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ButHelp, &QPushButton::clicked, this, &TFrmOptions::ButHelpClick);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ButOK);
        buttons->addWidget(ButCancel);
        buttons->addWidget(ButHelp);
        auto* root = new QVBoxLayout(this);
        root->addWidget(Pages, 1);
        root->addLayout(buttons);
        // Sized to its pages in every language, and not by the user.
        root->setSizeConstraint(QLayout::SetFixedSize);

        step = 3;
        // The default of 0 stands for a store with no page yet. The range test uses PageCount, so
        // that constant has to go with the number of tabs added in step 2: a new tab beyond it
        // would never be reopened.
        const int page = Core.Store().ReadInteger(OptionsSection, PageValue, 0);
        // A stored page outside the dialog opens the first one.
        Pages->setCurrentIndex(page >= 0 && page < PageCount ? page : 0);

        step = 4;
        // Connected first and filled afterwards, so a change made while the controls are being
        // filled is still followed. Setting a box to a different state fires its toggled handler,
        // which writes the same value back to the options.
        connect(&Core.Options(), &TOptions::Changed, this, &TFrmOptions::OptionChanged);
        for (const TBinding& b : Bindings) ShowOption(b.Id);
        // Called outright, because the fill above may find the boxes already in the right state,
        // and then no signal comes to enable or grey the edits that depend on them.
        ApplyEnabling();
        connect(&Core.HotKey(), &THotKeySwitch::StateChanged, this, &TFrmOptions::ShowHotKeyState);
        // Loading settings can leave the start-up option out of step with the log-in entry, so
        // each load has the entry aligned again.
        connect(&Core, &TOrvaneCore::SettingsLoaded, this, &TFrmOptions::AlignStartup);

        step = 5;
        // Translation comes after the pages exist, as it works on the controls of this dialog. The
        // accessible names and the hot key texts follow it because they use the translated
        // captions and messages.
        TranslateForm(Core.Languages(), this);
        NameControls();
        ShowHotKeyState();
        step = 0;
    } catch (const std::exception& e) {
        // The exception stops here, so the constructor still completes. The step number below
        // tells how far the building came.
        qWarning("Orvane: creating the options dialog: %s", e.what());
    } catch (...) {
        qWarning("Orvane: creating the options dialog failed");
    }
    WriteDiagnosticStep(label, step);
}

void TFrmOptions::FormDestroy() {
    // This runs from the destructor, so nothing may be thrown out of it; the empty catch keeps a
    // store that fails from ending the program. The step reached is logged as in FormCreate.
    int step = 1;
    try {
        // A page that cannot be written opens the old one next time; nothing more.
        Core.Store().WriteInteger(OptionsSection, PageValue, Pages->currentIndex());
        step = 2;
        // QObject would drop this connection only in its own destructor, after the members of this
        // class are gone. Until then a change of an option could call OptionChanged on a
        // half-destroyed dialog, so the link is cut here.
        disconnect(&Core.Options(), nullptr, this, nullptr);
        step = 0;
    } catch (...) {
    }
    WriteDiagnosticStep(QStringLiteral("Destroy options"), step);
}

// The week days window exists only while ShowOptions runs; at other times this is null.
TFrmWeekDays* TFrmOptions::WeekDays() const { return Picker; }

// ---- the pages

QCheckBox* TFrmOptions::BoolBox(QWidget* parent, const char* name, const QString& caption,
                                TOptionId id) {
    // Makes a check box tied to one boolean option. The binding lets ShowOption find the box by
    // the option's id, and the handler carries the user's click the other way. The name, caption
    // and parent only matter for the look and for lookups.
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    TBinding binding{id};
    binding.Box = box;
    Bindings.push_back(binding);
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
        // While Writing holds this id, ShowOption passes the option over, so the change signal
        // sent by SetValue does not touch the box in mid-click. The rest of OptionChanged still
        // runs, such as enabling the dependent edits.
        Writing = int(id);
        Core.Options().SetValue(id, on);
        // Has to be cleared before ShowOption below, which would otherwise return at once and
        // leave a refused value on show.
        Writing = -1;
        // A handler of the change may have put the value back (the tray icon
        // that must stay); the box shows what holds.
        ShowOption(id);
    });
    return box;
}

TZuNumEdit* TFrmOptions::IntEdit(QWidget* parent, const char* name, TOptionId id, int maxLength) {
    // Makes a number edit tied to one integer option, the counterpart of BoolBox. A maxLength of 0
    // or less leaves the edit's own limit in place.
    auto* edit = new TZuNumEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0) edit->setMaxLength(maxLength);
    TBinding binding{id};
    binding.Number = edit;
    Bindings.push_back(binding);
    connect(edit, &TZuNumEdit::Change, this, [this, id, edit] {
        // The guard matters most while typing: without it each keystroke would come back through
        // ShowOption and have the number set again under the cursor. Unlike a check box, the edit
        // is not refreshed after the write.
        Writing = int(id);
        Core.Options().SetValue(id, edit->AsInteger());
        Writing = -1;
    });
    return edit;
}

void TFrmOptions::BuildGeneralPage() {
    QWidget* p = TabGeneral;
    CbStartup =
        BoolBox(p, "CbStartup", QStringLiteral("Launch Orvane when I log in"), TOptionId::StartUp);
    LblStartupProblem = new QLabel(p);
    LblStartupProblem->setObjectName(QStringLiteral("LblStartupProblem"));
    LblStartupProblem->setWordWrap(true);
    LblStartupProblem->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                               Qt::TextSelectableByKeyboard);
    // Hidden until ShowStartupProblem has something to say, so that it takes no room on the page.
    // Its text can be selected, which lets the user copy the reported problem.
    LblStartupProblem->hide();
    CbStartMinimized =
        BoolBox(p, "CbStartMinimized", QStringLiteral("Launch minimized"), TOptionId::Minimized);
    CbShowSplash =
        BoolBox(p, "CbShowSplash", QStringLiteral("Show splash screen on Orvane startup"),
                TOptionId::ShowSplash);
    CbShowIcon =
        BoolBox(p, "CbShowIcon", QStringLiteral("Show icon in system tray"), TOptionId::ShowIcon);

    GrpHotKey = Group(p, "GrpHotKey", "Hot Key");
    LblHotKey = Label(GrpHotKey, "LblHotKey", "CTRL + ALT + ");
    EdHotKey = new QLineEdit(GrpHotKey);
    EdHotKey->setObjectName(QStringLiteral("EdHotKey"));
    EdHotKey->setToolTip(QStringLiteral("The letter of the hot key that brings Orvane back"));
    EdHotKey->setMaxLength(1);
    // Room for two wide letters and 14 pixels more, measured in the edit's own font, although only
    // one character can be entered.
    EdHotKey->setFixedWidth(EdHotKey->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 14);
    LblHotKey->setBuddy(EdHotKey);
    // The binding is made by hand because this is the only option shown in a text field;
    // ShowOption handles it through the Text member.
    TBinding hotKey{TOptionId::HotKey};
    hotKey.Text = EdHotKey;
    Bindings.push_back(hotKey);
    // textEdited comes only from the user's typing, never from setText, so putting the capital
    // back does not call this again. Typing k shows K and stores K; emptying the field stores an
    // empty key.
    connect(EdHotKey, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) EdHotKey->setText(upper);
        Writing = int(TOptionId::HotKey);
        Core.Options().SetHotKey(upper);
        Writing = -1;
    });
    LedHotKey = new TZuLed(GrpHotKey);
    LedHotKey->setObjectName(QStringLiteral("LedHotKey"));
    LedHotKey->SetLedStyle(ldsSoft);
    LedHotKey->setToolTip(
        QStringLiteral("Green light: the hot key works\nRed light: the hot key cannot be used\n"
                       "Grey light: no hot key"));
    LblHotKeyState = new QLabel(GrpHotKey);
    LblHotKeyState->setObjectName(QStringLiteral("LblHotKeyState"));
    LblHotKeyState->setWordWrap(true);
    // ShowHotKeyState shows this label only while the lamp is red.
    LblHotKeyState->hide();
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(LblHotKey);
    keyRow->addWidget(EdHotKey);
    keyRow->addWidget(LedHotKey);
    keyRow->addStretch(1);
    auto* hot = new QVBoxLayout(GrpHotKey);
    hot->addLayout(keyRow);
    hot->addWidget(LblHotKeyState);

    GrpCheckPerf = Group(p, "GrpCheckPerf", "Traffic counters");
    CbCheckPerf =
        BoolBox(GrpCheckPerf, "CbCheckPerf", QStringLiteral("Enabled"), TOptionId::CheckPerf);
    auto* perf = new QVBoxLayout(GrpCheckPerf);
    perf->addWidget(CbCheckPerf);
    CbQuickPolling =
        BoolBox(p, "CbQuickPolling", QStringLiteral("Quick polling"), TOptionId::QuickPolling);

    GrpReport = Group(p, "GrpReport", "Report");
    CbGenCSS2Browser = BoolBox(GrpReport, "CbGenCSS2Browser",
                               QStringLiteral("Browser with CSS2 support"), TOptionId::CSS2Browser);
    CbGenMaxBrowser = BoolBox(GrpReport, "CbGenMaxBrowser",
                              QStringLiteral("Maximize browser window"), TOptionId::MaxBrowser);
    // The desktop opens the report with the browser of its choice, in the
    // way that browser decides; the wish is kept for a browser that takes it.
    CbGenMaxBrowser->setToolTip(
        QStringLiteral("Asked of the browser; the desktop decides how the browser opens"));
    auto* report = new QVBoxLayout(GrpReport);
    report->addWidget(CbGenCSS2Browser);
    report->addWidget(CbGenMaxBrowser);

    auto* column = new QVBoxLayout(p);
    // The order of this list is the order on the page from top to bottom. The start-up problem
    // label sits right under the box it explains.
    for (QWidget* w : std::initializer_list<QWidget*>{
             CbStartup, LblStartupProblem, CbStartMinimized, CbShowSplash, CbShowIcon, GrpHotKey,
             GrpCheckPerf, CbQuickPolling, GrpReport})
        column->addWidget(w);
    column->addStretch(1);
}

void TFrmOptions::BuildInfoPanelPage() {
    QWidget* p = TabInfoPanel;
    RGrpIpVisible = Group(p, "RGrpIpVisible", "Visible");
    IpVisibleButtons = new QButtonGroup(RGrpIpVisible);
    auto* visible = new QVBoxLayout(RGrpIpVisible);
    const char* const modes[] = {"Never", "Always", "Automatically"};
    // The button's id is the visibility mode itself: 0 never, 1 always, 2 automatically.
    // PanelStateToPage uses the same number to find the button, so the captions must keep this
    // order.
    for (int mode = 0; mode < 3; ++mode) {
        auto* radio = new QRadioButton(QString::fromLatin1(modes[mode]), RGrpIpVisible);
        IpVisibleButtons->addButton(radio, mode);
        visible->addWidget(radio);
    }
    connect(IpVisibleButtons, &QButtonGroup::idToggled, this, [this](int mode, bool on) {
        // Switching from one radio button to another fires twice, once for the button going off
        // and once for the one going on. Only the second carries the new mode.
        if (!on || !Panel) return;
        Panel->SetVisibility(mode);
        // Applied at once with the present number of tracked connections, so the user sees the
        // effect while the dialog is still open.
        Panel->ApplyVisibility(Core.Tracker().Count());
    });

    // Makes a check box for a setting that lives in the info panel rather than in the options. It
    // has no binding; the box calls the given setter directly, and PanelStateToPage fills it when
    // the dialog opens.
    auto look = [this, p](const char* name, const char* caption, void (TFrmInfoPanel::*set)(bool)) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), p);
        box->setObjectName(QLatin1String(name));
        connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
            if (Panel) (Panel->*set)(on);
            UpdateSample();
        });
        return box;
    };
    CbIpAutoSize = look("CbIpAutoSize", "Auto size", &TFrmInfoPanel::SetAutoSize);
    // A second handler beside the one made by look: right align can be chosen only with auto size
    // on, so each toggle has the enabling worked out again.
    connect(CbIpAutoSize, &QCheckBox::toggled, this, &TFrmOptions::ApplyEnabling);
    CbIpHeader = look("CbIpHeader", "Header", &TFrmInfoPanel::SetShowHeader);
    CbIpConnName =
        BoolBox(p, "CbIpConnName", QStringLiteral("Connection name"), TOptionId::IpConnName);
    CbIpGlyphs = look("CbIpGlyphs", "Glyphs", &TFrmInfoPanel::SetShowGlyphs);
    CbIpRightAlign = look("CbIpRightAlign", "Right align", &TFrmInfoPanel::SetRightAlign);

    LblIpMaxAverage = Label(p, "LblIpMaxAverage", "Maximum average speed:");
    NEdIpMaxAverage = IntEdit(p, "NEdIpMaxAverage", TOptionId::IpMaxAverage);
    NEdIpMaxAverage->setToolTip(QStringLiteral("The speed that fills the graph's height"));
    LblIpMaxAverage->setBuddy(NEdIpMaxAverage);
    LblIpMaxAverageUnit = Label(p, "LblIpMaxAverageUnit", "Kb/sec");

    // Builds one group of bound check boxes from a table and hands the boxes back in table order
    // through made, so that the caller can store them in the named members.
    auto group = [this, p](
                     const char* name, const char* caption,
                     std::initializer_list<std::tuple<const char*, const char*, TOptionId>> boxes,
                     std::vector<QCheckBox*>* made) {
        QGroupBox* g = Group(p, name, caption);
        auto* layout = new QVBoxLayout(g);
        for (const auto& [boxName, boxCaption, id] : boxes) {
            QCheckBox* box = BoolBox(g, boxName, QString::fromLatin1(boxCaption), id);
            layout->addWidget(box);
            made->push_back(box);
        }
        layout->addStretch(1);
        return g;
    };
    std::vector<QCheckBox*> phone, conn, traffic;
    GrpIpPhone = group("GrpIpPhone", "Telephone",
                       {{"CbIpPhoneTime", "Time", TOptionId::IpPhoneTime},
                        {"CbIpPhoneCost", "Cost", TOptionId::IpPhoneCost},
                        {"CbIpPhoneMonthTime", "Month time", TOptionId::IpPhoneMonthTime},
                        {"CbIpPhoneMonthCost", "Month cost", TOptionId::IpPhoneMonthCost}},
                       &phone);
    // Picked by position, so these indexes must follow the rows of the table above. Moving a row
    // without its index would give a member the wrong box.
    CbIpPhoneTime = phone[0];
    CbIpPhoneCost = phone[1];
    CbIpPhoneMonthTime = phone[2];
    CbIpPhoneMonthCost = phone[3];
    GrpIpConn = group("GrpIpConn", "Connection",
                      {{"CbIpConnTime", "Time", TOptionId::IpConnTime},
                       {"CbIpConnCost", "Cost", TOptionId::IpConnCost},
                       {"CbIpConnMonthTime", "Month time", TOptionId::IpConnMonthTime},
                       {"CbIpConnMonthCost", "Month cost", TOptionId::IpConnMonthCost}},
                      &conn);
    CbIpConnTime = conn[0];
    CbIpConnCost = conn[1];
    CbIpConnMonthTime = conn[2];
    CbIpConnMonthCost = conn[3];
    GrpIpTraffic = group("GrpIpTraffic", "Traffic",
                         {{"CbIpTrafficCount", "Counter", TOptionId::IpTrafficCount},
                          {"CbIpTrafficCost", "Cost", TOptionId::IpTrafficCost},
                          {"CbIpTrafficAverage", "Average speed", TOptionId::IpTrafficAverage},
                          {"CbIpTrafficGraph", "Graph", TOptionId::IpTrafficGraph},
                          {"CbIpTrafficTx", "Outgoing", TOptionId::IpTrafficTx},
                          {"CbIpTrafficRx", "Incoming", TOptionId::IpTrafficRx},
                          {"CbIpTrafficTot", "Total", TOptionId::IpTrafficTot}},
                         &traffic);
    // The same positional rule as for the two groups before: index 3, for example, is the row of
    // the graph.
    CbIpTrafficCount = traffic[0];
    CbIpTrafficCost = traffic[1];
    CbIpTrafficAverage = traffic[2];
    CbIpTrafficGraph = traffic[3];
    CbIpTrafficTx = traffic[4];
    CbIpTrafficRx = traffic[5];
    CbIpTrafficTot = traffic[6];

    SbIpBackground = Button(p, "SbIpBackground", "Background");
    SbIpFont = Button(p, "SbIpFont", "Font");
    // Qt's font dialog has no colour of its own, so the text colour has a button.
    SbIpFontColor = Button(p, "SbIpFontColor", "Text color");
    SbIpGraph = Button(p, "SbIpGraph", "Graph");
    connect(SbIpBackground, &QPushButton::clicked, this, &TFrmOptions::SbIpBackgroundClick);
    connect(SbIpFont, &QPushButton::clicked, this, &TFrmOptions::SbIpFontClick);
    connect(SbIpFontColor, &QPushButton::clicked, this, &TFrmOptions::SbIpFontColorClick);
    connect(SbIpGraph, &QPushButton::clicked, this, &TFrmOptions::SbIpGraphClick);
    PanIpSample = new QFrame(p);
    PanIpSample->setObjectName(QStringLiteral("PanIpSample"));
    PanIpSample->setFrameShape(QFrame::Box);
    // Without this a plain child frame would not paint the window colour of its palette, and the
    // background chosen for the panel would not show in the sample. The bar inside needs it for
    // the same reason.
    PanIpSample->setAutoFillBackground(true);
    PanIpSample->setFixedSize(SampleWidth, SampleHeight);
    // The bar and the label are in no layout. UpdateSample gives them their size and place by hand
    // each time.
    ShpIpSample = new QFrame(PanIpSample);
    ShpIpSample->setObjectName(QStringLiteral("ShpIpSample"));
    ShpIpSample->setAutoFillBackground(true);
    LblIpSample = Label(PanIpSample, "LblIpSample", "Sample");
    LblIpSample->setToolTip(QStringLiteral("The info panel's colours and font"));

    auto* looks = new QVBoxLayout;
    looks->addWidget(RGrpIpVisible);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CbIpAutoSize, CbIpHeader, CbIpConnName, CbIpGlyphs})
        looks->addWidget(w);
    // Right align belongs to auto size.
    auto* indent = new QHBoxLayout;
    // Indented to show that this box depends on auto size above it; ApplyEnabling greys it
    // accordingly.
    indent->addSpacing(16);
    indent->addWidget(CbIpRightAlign);
    looks->addLayout(indent);
    looks->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(GrpIpPhone);
    groups->addWidget(GrpIpConn);
    groups->addWidget(GrpIpTraffic);
    auto* colours = new QGridLayout;
    colours->addWidget(SbIpBackground, 0, 0);
    colours->addWidget(SbIpFont, 0, 1);
    colours->addWidget(SbIpFontColor, 1, 0);
    colours->addWidget(SbIpGraph, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(NumberRow(LblIpMaxAverage, NEdIpMaxAverage, LblIpMaxAverageUnit), 1);
    bottom->addLayout(colours);
    bottom->addWidget(PanIpSample);
    auto* right = new QVBoxLayout;
    right->addLayout(groups, 1);
    right->addLayout(bottom);
    auto* page = new QHBoxLayout(p);
    page->addLayout(looks);
    page->addLayout(right, 1);
    // Called once the frame, the bar and the label exist. UpdateSample tests only the frame before
    // it uses all three.
    UpdateSample();
}

void TFrmOptions::BuildLogPage() {
    QWidget* p = TabLog;
    // The age edit and the backup box below depend on this box: ApplyEnabling enables them only
    // while old records are to be removed.
    CbRemoveOlder = BoolBox(p, "CbRemoveOlder", QStringLiteral("Remove log records older than"),
                            TOptionId::RemoveOlder);
    NEdRemoveAfterDays =
        IntEdit(p, "NEdRemoveAfterDays", TOptionId::RemoveAfterDays, ShortNumberLength);
    NEdRemoveAfterDays->setToolTip(QStringLiteral("Age of the records to remove, in days"));
    LblRemoveAfterDays = Label(p, "LblRemoveAfterDays", "days");
    CbBackup = BoolBox(p, "CbBackup", QStringLiteral("Create backup copies"), TOptionId::Backup);
    CbKeepZero = BoolBox(p, "CbKeepZero", QStringLiteral("Keep records with zero connection time"),
                         TOptionId::KeepZero);

    GrpPeriodic = Group(p, "GrpPeriodic", "Periodic");
    CbDropEach =
        BoolBox(GrpPeriodic, "CbDropEach", QStringLiteral("Drop record each"), TOptionId::DropEach);
    NEdDropPeriod = IntEdit(GrpPeriodic, "NEdDropPeriod", TOptionId::DropPeriod);
    NEdDropPeriod->setToolTip(QStringLiteral("Minutes between two records of a long connection"));
    LblDropPeriod = Label(GrpPeriodic, "LblDropPeriod", "minutes");
    CbDropMidnight = BoolBox(GrpPeriodic, "CbDropMidnight",
                             QStringLiteral("Drop record at midnight"), TOptionId::DropMidnight);
    CbRemindEach =
        BoolBox(GrpPeriodic, "CbRemindEach", QStringLiteral("Remind each"), TOptionId::RemindEach);
    NEdRemindPeriod = IntEdit(GrpPeriodic, "NEdRemindPeriod", TOptionId::RemindPeriod);
    NEdRemindPeriod->setToolTip(QStringLiteral("Minutes between two reminders"));
    LblRemindPeriod = Label(GrpPeriodic, "LblRemindPeriod", "minutes");
    auto* periodic = new QGridLayout(GrpPeriodic);
    periodic->addWidget(CbDropEach, 0, 0);
    periodic->addWidget(NEdDropPeriod, 0, 1);
    periodic->addWidget(LblDropPeriod, 0, 2);
    // Has no number of its own, so it spans the three columns that the rows around it use for box,
    // edit and unit.
    periodic->addWidget(CbDropMidnight, 1, 0, 1, 3);
    periodic->addWidget(CbRemindEach, 2, 0);
    periodic->addWidget(NEdRemindPeriod, 2, 1);
    periodic->addWidget(LblRemindPeriod, 2, 2);
    // Column 3 stays empty and takes the spare width, which keeps the edits and their units close
    // to the boxes.
    periodic->setColumnStretch(3, 1);

    GrpInitCounters = Group(p, "GrpInitCounters", "Initial counters values");
    LblInitPhoneCount = Label(GrpInitCounters, "LblInitPhoneCount", "Telephone time:");
    // Limited to three characters like the removal age, while the two periods above have no limit
    // passed to them.
    NEdInitPhoneCount = IntEdit(GrpInitCounters, "NEdInitPhoneCount", TOptionId::InitPhoneCounter,
                                ShortNumberLength);
    NEdInitPhoneCount->setToolTip(
        QStringLiteral("Seconds the telephone time of a call starts with"));
    LblInitPhoneCount->setBuddy(NEdInitPhoneCount);
    LblInitPhoneSec = Label(GrpInitCounters, "LblInitPhoneSec", "sec");
    LblInitRASCount = Label(GrpInitCounters, "LblInitRASCount", "Connection time:");
    NEdInitRASCount =
        IntEdit(GrpInitCounters, "NEdInitRASCount", TOptionId::InitRASCounter, ShortNumberLength);
    NEdInitRASCount->setToolTip(
        QStringLiteral("Seconds the connection time of a call starts with"));
    LblInitRASCount->setBuddy(NEdInitRASCount);
    LblInitRASSec = Label(GrpInitCounters, "LblInitRASSec", "sec");
    auto* counters = new QGridLayout(GrpInitCounters);
    counters->addWidget(LblInitPhoneCount, 0, 0);
    counters->addWidget(NEdInitPhoneCount, 0, 1);
    counters->addWidget(LblInitPhoneSec, 0, 2);
    counters->addWidget(LblInitRASCount, 1, 0);
    counters->addWidget(NEdInitRASCount, 1, 1);
    counters->addWidget(LblInitRASSec, 1, 2);
    counters->setColumnStretch(3, 1);

    auto* column = new QVBoxLayout(p);
    column->addLayout(NumberRow(CbRemoveOlder, NEdRemoveAfterDays, LblRemoveAfterDays));
    auto* backup = new QHBoxLayout;
    backup->addSpacing(16);
    backup->addWidget(CbBackup);
    column->addLayout(backup);
    column->addWidget(CbKeepZero);
    column->addWidget(GrpPeriodic);
    column->addWidget(GrpInitCounters);
    column->addStretch(1);
}

void TFrmOptions::BuildAccountingPage() {
    // The editor is given the core's own price rules, not a copy made here, so its edits reach
    // them directly; the hook below tells the core that prices changed.
    PriceEditor = new TPriceRuleEditorWidget(Core.PriceRules(), Core.Messages(), Core.DayNames(),
                                             TabAccounting);
    PriceEditor->SetChangedHook([this] { PricesChanged(); });
    auto* layout = new QVBoxLayout(TabAccounting);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PriceEditor);
    // Choosing a connection here also selects it on the restrictions page. The flag tells
    // ConnectionChange which of the two boxes was the source.
    connect(PriceEditor->CbPrConnName, &QComboBox::currentIndexChanged, this,
            [this](int index) { ConnectionChange(index, true); });
}

void TFrmOptions::BuildRestrictionsPage() {
    // The restriction rules need the money affixes of the price rules to show amounts, and the log
    // as well, so this editor takes more than its own rule list.
    RestEditor = new TRestRuleEditorWidget(Core.RestRules(), Core.PriceRules().KindMoneyAffixes(),
                                           &Core.Log(), Core.Messages(), TabRestrictions);
    auto* layout = new QVBoxLayout(TabRestrictions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RestEditor);
    connect(RestEditor->CbRestConnName, &QComboBox::currentIndexChanged, this,
            [this](int index) { ConnectionChange(index, false); });
}

void TFrmOptions::BuildColumnsPage() {
    QWidget* p = TabColumns;
    GrpLvColumns = Group(p, "GrpLvColumns", "Log");
    GrpRepColumns = Group(p, "GrpRepColumns", "Report");
    // One table row: the control's object name, its English caption and the option it is bound to.
    // A new column needs only a new row, since the loops below do the building and BoolBox the
    // binding.
    struct TColumn {
        const char* Name;
        const char* Caption;
        TOptionId Id;
    };
    const TColumn log[] = {
        {"CbLvUserName", "User name", TOptionId::LogUserName},
        {"CbLvConnName", "Connection name", TOptionId::LogConnName},
        {"CbLvConnStart", "Date/time of the start of connection", TOptionId::LogConnStart},
        {"CbLvPhoneDuration", "Time of telephony line usage", TOptionId::LogPhoneDuration},
        {"CbLvRasDuration", "Time of network connection", TOptionId::LogRasDuration},
        {"CbLvTxBytes", "Counter of sent bytes", TOptionId::LogTxBytes},
        {"CbLvRxBytes", "Counter of read bytes", TOptionId::LogRxBytes},
        {"CbLvDevType", "Device type", TOptionId::LogDevType},
        {"CbLvDevName", "Device name", TOptionId::LogDevName},
    };
    // The rows stand in the order of the option ids, Column0 to Column11. The order on the page
    // comes from this table, the option from the id in the row.
    const TColumn report[] = {
        {"CbRepStartDate", "Date of the start of connection", TOptionId::Column0},
        {"CbRepStartTime", "Time of the start of connection", TOptionId::Column1},
        {"CbRepPhoneTime", "Time of telephony line usage", TOptionId::Column2},
        {"CbRepPhoneCost", "Cost of telephony line usage", TOptionId::Column3},
        {"CbRepRasTime", "Time of network connection", TOptionId::Column4},
        {"CbRepRasCost", "Cost of network connection", TOptionId::Column5},
        {"CbRepTxCount", "Counter of sent bytes", TOptionId::Column6},
        {"CbRepTxCost", "Cost of sent bytes", TOptionId::Column7},
        {"CbRepRxCount", "Counter of read bytes", TOptionId::Column8},
        {"CbRepRxCost", "Cost of read bytes", TOptionId::Column9},
        {"CbRepTotCount", "Counter of total bytes", TOptionId::Column10},
        {"CbRepTotCost", "Cost of total bytes", TOptionId::Column11},
    };
    auto* logColumn = new QVBoxLayout(GrpLvColumns);
    for (const TColumn& c : log)
        logColumn->addWidget(BoolBox(GrpLvColumns, c.Name, QString::fromLatin1(c.Caption), c.Id));
    logColumn->addStretch(1);
    auto* reportColumn = new QVBoxLayout(GrpRepColumns);
    for (const TColumn& c : report)
        reportColumn->addWidget(
            BoolBox(GrpRepColumns, c.Name, QString::fromLatin1(c.Caption), c.Id));
    reportColumn->addStretch(1);
    auto* page = new QHBoxLayout(p);
    page->addWidget(GrpLvColumns);
    page->addWidget(GrpRepColumns);
}

void TFrmOptions::BuildSoundPage() {
    QWidget* p = TabSound;
    // Kept as a member because its pictures are needed again whenever a sound is switched or the
    // list is rebuilt: 0 for a silent event, 1 for one that sounds. The strip for the buttons is
    // local, as its two icons are taken here once.
    SoundPictures = std::make_unique<TIconStrip>(QStringLiteral(":/IDB_SOUND.svg"), 2);
    const TIconStrip buttons(QStringLiteral(":/IDB_BUTTONS.svg"), 6, TIconStrip::InText);
    ListSnd = new QListWidget(p);
    ListSnd->setObjectName(QStringLiteral("ListSnd"));
    ListSnd->setToolTip(QStringLiteral("The events that sound"));
    ListSnd->setIconSize(QSize(16, 16));
    ListSnd->setMinimumWidth(150);
    LblSndFileName = Label(p, "LblSndFileName", "File name:");
    FEdSndFileName = new QLineEdit(p);
    FEdSndFileName->setObjectName(QStringLiteral("FEdSndFileName"));
    FEdSndFileName->setToolTip(QStringLiteral("The sound file of the event"));
    FEdSndFileName->setMinimumWidth(240);
    LblSndFileName->setBuddy(FEdSndFileName);
    // The message is looked up when it is needed rather than now, so it comes in the language in
    // use at that moment.
    new TExclamationGuard(FEdSndFileName, [this] {
        return Core.Messages().Message(QStringLiteral("MsgNoExclamation"));
    });
    SbSndBrowse = new QToolButton(p);
    SbSndBrowse->setObjectName(QStringLiteral("SbSndBrowse"));
    SbSndBrowse->setToolTip(QStringLiteral("Choose a sound file"));
    SbSndBrowse->setIcon(buttons.Icon(5));
    SbSndBrowse->setFocusPolicy(Qt::StrongFocus);
    // Not made with BoolBox: its state belongs to the sound selected in the list, not to an
    // option.
    CbSndEnabled = new QCheckBox(QStringLiteral("Enabled"), p);
    CbSndEnabled->setObjectName(QStringLiteral("CbSndEnabled"));
    SbSndTest = new QToolButton(p);
    SbSndTest->setObjectName(QStringLiteral("SbSndTest"));
    SbSndTest->setToolTip(QStringLiteral("Test sound"));
    SbSndTest->setIcon(buttons.Icon(4));
    SbSndTest->setFocusPolicy(Qt::StrongFocus);
    LblSndDescription = new QLabel(p);
    LblSndDescription->setObjectName(QStringLiteral("LblSndDescription"));
    LblSndDescription->setWordWrap(true);
    LblSndDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblSndDescription->setMinimumHeight(48);

    connect(ListSnd, &QListWidget::currentRowChanged, this, &TFrmOptions::SoundSelected);
    // textChanged also fires for setText, so a file chosen by the browse button is stored by this
    // same handler. With no row selected the index is -1 and nothing is written.
    connect(FEdSndFileName, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int row = ListSnd->currentRow();
        if (row >= 0 && row < TSounds::Count) Core.Sounds()[row].FileName = text;
    });
    connect(CbSndEnabled, &QCheckBox::toggled, this, [this](bool on) {
        const int row = ListSnd->currentRow();
        if (row < 0 || row >= TSounds::Count) return;
        Core.Sounds()[row].Enabled = on;
        // The picture in the list follows the box right away, so the list need not be rebuilt,
        // which would send the selection back to the first row.
        if (QListWidgetItem* item = ListSnd->item(row))
            item->setIcon(SoundPictures->Icon(on ? 1 : 0));
    });
    // Plays the event by its row number, which is also its index in the sound list. What was just
    // typed has already been stored by the textChanged handler, so the test uses the present file
    // name.
    connect(SbSndTest, &QToolButton::clicked, this, [this] {
        const int row = ListSnd->currentRow();
        if (row >= 0) Core.Sounds().PlayEventSound(row);
    });
    connect(SbSndBrowse, &QToolButton::clicked, this, &TFrmOptions::SbSndBrowseClick);

    auto* file = new QHBoxLayout;
    file->addWidget(FEdSndFileName, 1);
    file->addWidget(SbSndBrowse);
    auto* state = new QHBoxLayout;
    state->addWidget(CbSndEnabled);
    state->addStretch(1);
    state->addWidget(SbSndTest);
    auto* details = new QVBoxLayout;
    details->addWidget(LblSndFileName);
    details->addLayout(file);
    details->addLayout(state);
    details->addWidget(LblSndDescription, 1);
    auto* page = new QHBoxLayout(p);
    page->addWidget(ListSnd);
    page->addLayout(details, 1);
}

// ---- the options and their controls

void TFrmOptions::ShowOption(TOptionId id) {
    // Copies one option's value into the controls bound to it. The option now being written by a
    // control is passed over, as that control already shows it.
    if (int(id) == Writing) return;
    const TOptions& o = Core.Options();
    for (const TBinding& b : Bindings) {
        if (b.Id != id) continue;
        if (b.Box) b.Box->setChecked(o.Value(id).toBool());
        if (b.Number) b.Number->SetAsInteger(o.Value(id).toInt());
        // The text is compared first because setText moves the cursor to the end and drops the
        // selection, even when the text is the same.
        if (b.Text && b.Text->text() != o.Value(id).toString())
            b.Text->setText(o.Value(id).toString());
    }
}

// Runs for a change from any source, a control here or the program outside, also while the dialog
// is hidden. After showing the value it does what some options need at once.
void TFrmOptions::OptionChanged(TOptionId id) {
    ShowOption(id);
    switch (id) {
        case TOptionId::RemoveOlder:
        case TOptionId::DropEach:
        case TOptionId::RemindEach:
            ApplyEnabling();
            break;
        case TOptionId::StartUp:
            // The log-in entry is switched right away, not when OK is pressed, so that a failure
            // can be shown under the box while the user is looking at it.
            StartupEntry.Switch(Core.Options().StartUp());
            ShowStartupProblem();
            break;
        case TOptionId::IpTrafficGraph:
            // The graphs start afresh when they come back.
            if (!Core.Options().IpTrafficGraph() && Panel)
                for (int row = 0; row < GraphRowLimit; ++row)
                    for (int column = 3; column <= 5; ++column) Panel->ClearGraph(column, row);
            break;
        default:
            break;
    }
}

// Greys the controls that make sense only while another setting is on. It reads the options, not
// the boxes, for the log page, and is safe to call again at any time, as it only sets states.
void TFrmOptions::ApplyEnabling() {
    const TOptions& o = Core.Options();
    auto follow = [](bool on, TZuNumEdit* edit) {
        edit->setEnabled(on);
        // The colour is set along with the enabled state, so that a disabled edit also looks
        // disabled.
        SetFaceColor(edit, !on);
    };
    follow(o.RemoveOlder(), NEdRemoveAfterDays);
    CbBackup->setEnabled(o.RemoveOlder());
    follow(o.DropEach(), NEdDropPeriod);
    follow(o.RemindEach(), NEdRemindPeriod);
    // Read from the box because auto size is a setting of the panel, which may be absent, and not
    // an option.
    CbIpRightAlign->setEnabled(CbIpAutoSize->isChecked());
}

// ---- the info panel

void TFrmOptions::PanelStateToPage() {
    // Brings the panel's present settings onto the page at each opening, as they are not bound
    // options and may have changed since. A box that changes state fires its handler, which sets
    // the value just read on the panel again.
    if (!Panel) return;
    const TInfoPanelSettings& s = Panel->Settings();
    CbIpHeader->setChecked(s.ShowHeader);
    CbIpAutoSize->setChecked(s.AutoSize);
    CbIpGlyphs->setChecked(s.ShowGlyphs);
    CbIpRightAlign->setChecked(s.RightAlign);
    // A stored mode outside 0 to 2 has no button; the lookup then gives null and the choice on the
    // page stays as it was.
    if (QAbstractButton* mode = IpVisibleButtons->button(s.Visible)) mode->setChecked(true);
    ApplyEnabling();
    UpdateSample();
}

void TFrmOptions::UpdateSample() {
    // Handlers on this page call here too, so the sample may be asked for before it has been made.
    if (!PanIpSample) return;
    QPalette sample = PanIpSample->palette();
    QPalette bar = ShpIpSample->palette();
    QPalette text = LblIpSample->palette();
    // Without a panel the three palettes go back unchanged and the sample keeps the dialog's own
    // colours.
    if (Panel) {
        sample.setColor(QPalette::Window, Panel->BackgroundColor());
        bar.setColor(QPalette::Window, Panel->GraphColor());
        text.setColor(QPalette::WindowText, Panel->TextColor());
        LblIpSample->setFont(Panel->PanelFont());
    }
    PanIpSample->setPalette(sample);
    ShpIpSample->setPalette(bar);
    LblIpSample->setPalette(text);
    // The label is in no layout, so it has to be fitted to the new font before its size is
    // measured below.
    LblIpSample->adjustSize();
    // A large font grows the sample rather than cutting its text.
    const QSize label = LblIpSample->size();
    // At least the standard size, else the label plus 8 pixels. A label of 200 by 60 gives a
    // sample of 208 by 68, and one of 40 by 16 leaves it at 160 by 48.
    const int w = std::max(SampleWidth, label.width() + 8);
    const int h = std::max(SampleHeight, label.height() + 8);
    PanIpSample->setFixedSize(w, h);
    // The bar fills the lower third and the left half, one pixel in from the border. With a sample
    // of 160 by 48 it is 80 by 16 and starts at height 31, so that it ends just above the bottom
    // line.
    ShpIpSample->setGeometry(1, h - h / 3 - 1, w / 2, h / 3);
    LblIpSample->move((w - label.width()) / 2, (h - label.height()) / 2);
}

void TFrmOptions::SbIpBackgroundClick() {
    // Without a panel or a chooser the button does nothing. A cancelled dialog gives no colour,
    // and the panel keeps the one it has; otherwise the choice applies at once and the sample is
    // drawn again.
    if (!Panel || !ChooseColor) return;
    if (const std::optional<QColor> c = ChooseColor(Panel->BackgroundColor())) {
        Panel->SetBgColor(ColorToSetting(*c));
        UpdateSample();
    }
}

void TFrmOptions::SbIpFontClick() {
    if (!Panel || !ChooseFont) return;
    if (const std::optional<QFont> f = ChooseFont(Panel->PanelFont())) {
        // Packs the four font attributes into one number, one flag each: a bold italic font gives
        // FsBold and FsItalic together, a plain one gives 0. The colour is not part of it and has
        // its own button.
        const int style = (f->bold() ? FsBold : 0) | (f->italic() ? FsItalic : 0) |
                          (f->underline() ? FsUnderline : 0) | (f->strikeOut() ? FsStrikeOut : 0);
        Panel->SetPanelFont(f->family(), f->pointSize(), style);
        UpdateSample();
    }
}

void TFrmOptions::SbIpFontColorClick() {
    if (!Panel || !ChooseColor) return;
    if (const std::optional<QColor> c = ChooseColor(Panel->TextColor())) {
        Panel->SetFontColor(ColorToSetting(*c));
        UpdateSample();
    }
}

void TFrmOptions::SbIpGraphClick() {
    if (!Panel || !ChooseColor) return;
    if (const std::optional<QColor> c = ChooseColor(Panel->GraphColor())) {
        Panel->SetGraphColor(ColorToSetting(*c));
        UpdateSample();
    }
}

// ---- the connections of the rule pages

void TFrmOptions::BuildConnectionsList() {
    // Fills the connection boxes of both rule pages with the same entries in the same order, which
    // is what lets ConnectionChange pass a bare index from one to the other. The step number
    // appears in the message box when something throws.
    int step = 1;
    try {
        QComboBox* prices = PriceEditor->CbPrConnName;
        QComboBox* rests = RestEditor->CbRestConnName;
        // The text chosen before, taken before the boxes are cleared. At the first opening the box
        // is still empty, so nothing is remembered and the stored position decides.
        const QString remembered = prices->currentIndex() >= 0 ? prices->currentText() : QString();
        QStringList tracked;
        for (const TConnectionFields* c : Core.Tracker().Fields())
            tracked.append(c->RasConn.EntryName);
        step = 2;
        QStringList entries = ConnectionEntryNames(&Core.Log(), Core.PriceRules(), Core.RestRules(),
                                                   tracked, PppPeerNames(PeersRoot));
        // Put in front after the names are collected, which moves each of them up by one: the
        // first name is at position 1, and 0 means all connections. ConnectionToSelect relies on
        // this.
        entries.prepend(Core.Messages().Message(QStringLiteral("MsgAllConnections")));
        step = 5;
        const int select = ConnectionToSelect(entries, remembered, Core.Options().PriceConnName());
        {
            // Clearing and filling would otherwise send index changes through ConnectionChange,
            // and both editors would rebuild their trees on half-filled boxes. The blockers end
            // with this scope, before the one deliberate call below.
            const QSignalBlocker quietPrices(prices);
            const QSignalBlocker quietRests(rests);
            prices->clear();
            prices->addItems(entries);
            prices->setCurrentIndex(select);
            // Tells a failure in the second box from one in the first.
            step = 100;
            rests->clear();
            rests->addItems(entries);
            rests->setCurrentIndex(select);
        }
        step = 6;
        // An exception inside an earlier ConnectionChange would have left this set, and each later
        // change would then be ignored.
        Linking = false;
        RestEditor->SetCurrentUser(CurrentUser);
        // Done by hand, since the signals were blocked while the index was set. One call is enough
        // for both pages, as it rebuilds the two editors.
        ConnectionChange(select, true);
    } catch (...) {
        ShowMessageBox(
            this, QStringLiteral("Orvane"),
            QStringLiteral("BuildConnectionsList\rUnexpected error: ") + QString::number(step),
            MbOk | MbIconWarning);
    }
}

void TFrmOptions::ConnectionChange(int index, bool fromPrices) {
    // Setting the other box's index below fires that box's own signal and leads back here. The
    // flag makes the inner call return at once, so the trees are rebuilt once per choice and the
    // two boxes cannot call each other in turn.
    if (Linking) return;
    Linking = true;
    QComboBox* other = fromPrices ? RestEditor->CbRestConnName : PriceEditor->CbPrConnName;
    other->setCurrentIndex(index);
    // Both trees are rebuilt whichever box was used, and only after the two boxes agree, since
    // each editor has its own box for the connection.
    PriceEditor->RebuildRuleNodes();
    RestEditor->RebuildUsersTree();
    Linking = false;
}

void TFrmOptions::PricesChanged() { Core.PricesChanged(); }

// ---- the sounds

void TFrmOptions::RebuildSoundList() {
    // Held back so that clearing and selecting do not call SoundSelected in between; it is called
    // once at the end, when the list is complete.
    const QSignalBlocker quiet(ListSnd);
    ListSnd->clear();
    for (int n = 0; n < TSounds::Count; ++n) {
        // The event names come from the messages ListSnd0, ListSnd1 and so on, one for each sound,
        // so a rebuild after a change of language gives the new names.
        auto* item = new QListWidgetItem(
            Core.Messages().Message(QStringLiteral("ListSnd") + QString::number(n)), ListSnd);
        item->setIcon(SoundPictures->Icon(Core.Sounds()[n].Enabled ? 1 : 0));
    }
    ListSnd->setCurrentRow(0);
    SoundSelected();
}

void TFrmOptions::SoundSelected() {
    // Shows the selected sound's details. With no valid row an empty sound stands in, the fields
    // are cleared and disabled, and the handlers write nothing because they test the same row.
    const int row = ListSnd->currentRow();
    const bool any = row >= 0 && row < TSounds::Count;
    const TSound none;
    const TSound& sound = any ? Core.Sounds()[row] : none;
    // The controls show the sound; their handlers write the same back.
    FEdSndFileName->setText(sound.FileName);
    CbSndEnabled->setChecked(any && sound.Enabled);
    LblSndDescription->setText(sound.Description);
    for (QWidget* w :
         std::initializer_list<QWidget*>{FEdSndFileName, SbSndBrowse, CbSndEnabled, SbSndTest})
        w->setEnabled(any);
}

QString TFrmOptions::SoundDialogTitle() const { return SndFileDialogTitle; }

void TFrmOptions::SbSndBrowseClick() {
    const int row = ListSnd->currentRow();
    // The row is checked before the dialog opens, as the file chosen would otherwise have no sound
    // to go to.
    if (row < 0 || row >= TSounds::Count) return;
    QString chosen;
    if (ChooseSoundFile) {
        chosen = ChooseSoundFile(SndFileDialogTitle, FEdSndFileName->text());
    } else {
        chosen = QFileDialog::getOpenFileName(this, SndFileDialogTitle, FEdSndFileName->text(),
                                              QStringLiteral("WAV files (*.wav);;All files (*)"));
    }
    // An empty name means the dialog was cancelled; the sound keeps its file.
    if (chosen.isEmpty()) return;
    if (chosen.contains(u'!')) {
        // The stored value would end at the "!".
        ShowMessageBox(this, Core.Messages().Message(QStringLiteral("MsgOptions")),
                       Core.Messages().Message(QStringLiteral("MsgNoExclamation")) + u'\r' + chosen,
                       MbOk | MbIconWarning);
        return;
    }
    // Storing is left to the field's textChanged handler, so a chosen and a typed name take the
    // same way.
    FEdSndFileName->setText(chosen);
}

// ---- showing the dialog

void TFrmOptions::PlaceAtCursor() {
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    // The cursor may lie on no screen that Qt knows. If there is no primary screen either, the
    // dialog is sized but not moved.
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The size has to be settled before the position is worked out from it.
    adjustSize();
    if (!screen) return;
    // The frame the window manager adds is known once shown; until then the
    // size of the contents stands for it.
    const QSize frame = isVisible() ? frameGeometry().size() : size();
    // Uses the available area, which leaves out panels and docks, and the screen the cursor is on
    // rather than that of the main window.
    move(PlaceInArea(cursor, frame, screen->availableGeometry()));
}

bool TFrmOptions::ShowOptions() {
    // A second request while the dialog is open is answered with false and must not refill the
    // lists under the user's hands.
    if (isVisible()) return false;
    // Shown in the message box on a failure. The numbers have gaps, and BuildConnectionsList
    // counts and reports its own steps, so a failure there does not reach the catch below.
    int step = 0;
    bool ok = false;
    std::unique_ptr<TFrmWeekDays> picker;
    try {
        PlaceAtCursor();
        step = 1;
        // The panel and the connections can change while the dialog is closed, so these parts are
        // read afresh at each opening; the bound options are kept up to date by OptionChanged all
        // along.
        PanelStateToPage();
        step = 2;
        Linking = false;
        BuildConnectionsList();
        step = 5;
        RebuildSoundList();
        step = 6;
        RestEditor->RebuildUsersTree();
        step = 7;
        // Made for this opening alone, after the dialog has its language, and therefore translated
        // and named separately. The price editor only borrows it.
        picker = std::make_unique<TFrmWeekDays>(this);
        TranslateForm(Core.Languages(), picker.get());
        NameForScreenReaders(picker.get());
        Picker = picker.get();
        PriceEditor->SetWeekDaysPicker(picker.get());
        // Runs its own event loop until the user closes the dialog. The controls write their
        // changes as they are made, so by the time this returns the options already hold them; OK
        // decides on the saving, and nothing in this method puts values back after Cancel.
        const int result = exec();
        PriceEditor->SetWeekDaysPicker(nullptr);
        if (result == QDialog::Accepted) {
            step = 8;
            // Stored as a position, 0 for all connections. It is set before the saving so that it
            // is saved with the rest.
            Core.Options().SetPriceConnName(PriceEditor->CbPrConnName->currentIndex());
            Core.SaveSettings();
            step = 9;
            emit OptionsSaved();
            // Set only after the saving and the signal's handlers have finished, so an exception
            // in either makes the method answer false.
            ok = true;
        }
    } catch (...) {
        ShowMessageBox(this, QStringLiteral("Orvane"),
                       QStringLiteral("ShowOptions\rUnexpected error: ") + QString::number(step),
                       MbOk | MbIconWarning);
        ok = false;
    }
    // Repeated for the case where an exception skipped the call after exec. The editor must let go
    // of the window before it is destroyed two lines further on.
    PriceEditor->SetWeekDaysPicker(nullptr);
    Picker = nullptr;
    picker.reset();
    // Shown again at the next opening; until then no node holds a rule that
    // the settings or the engine might replace.
    PriceEditor->RemoveRuleNodes();
    RestEditor->ClearUsersTree();
    return ok;
}

// ---- languages, help

void TFrmOptions::Localize() {
    // The rule nodes carry texts in the old language, so they go before the translation and are
    // built again below, and only if the dialog is on show. Otherwise the next opening builds
    // them.
    PriceEditor->RemoveRuleNodes();
    TranslateForm(Core.Languages(), this);
    const TLngList& languages = Core.Languages();
    // Looks up a text of this form by its key in the present language and gives the caption part
    // without the hint. A missing key gives an empty text.
    auto caption = [&languages, this](const QString& key) {
        const std::optional<QString> value = languages.RawValue(objectName(), key);
        QString text, hint;
        if (value) SplitCaptionHint(*value, &text, &hint);
        return text;
    };
    const QString title = caption(QStringLiteral("SndFileDialogTitle"));
    // A language without this title leaves the one in use before.
    if (!title.isEmpty()) SndFileDialogTitle = title;
    PriceEditor->Localized(caption);
    NameControls();
    // These texts are put together in code from messages, so translating the controls does not
    // reach them and they have to be set again.
    ShowHotKeyState();
    ShowStartupProblem();
    UpdateSample();
    if (isVisible()) {
        PriceEditor->RebuildRuleNodes();
        RebuildSoundList();
    }
}

void TFrmOptions::NameControls() {
    NameForScreenReaders(this);
    // The pages take the focus on to their tabs, yet a screen reader finds
    // the page box itself focusable; it is the dialog's own.
    Pages->setAccessibleName(windowTitle());
}

// ---- the hot key and the start at log-in

void TFrmOptions::ShowHotKeyState() {
    // Shows the state of the hot key on the lamp and beneath it. It is called after each state
    // change and after a change of language.
    const THotKeySwitch& key = Core.HotKey();
    const TMessageLookup& m = Core.Messages();
    QString refused;
    switch (key.Refusal()) {
        case THotKeyRefusal::Taken:
            refused = m.Message(QStringLiteral("MsgHotKeyTaken"));
            break;
        case THotKeyRefusal::NoKey:
            refused = m.Message(QStringLiteral("MsgHotKeyNoKey"));
            break;
        case THotKeyRefusal::Wayland:
            refused = m.Message(QStringLiteral("MsgHotKeyWayland"));
            break;
        // Covers the remaining values too, also the case where nothing was refused. That does no
        // harm to the label, which takes the text only while the lamp is red.
        default:
            refused = m.Message(QStringLiteral("MsgHotKeyNoX11"));
            break;
    }
    LedHotKey->SetStateTexts({m.Message(QStringLiteral("MsgHotKeyNone")), refused, QString(),
                              m.Message(QStringLiteral("MsgHotKeyHeld"))});
    LedHotKey->SetState(key.LedState());
    const bool red = key.LedState() == HotKeyLedRefused;
    LblHotKeyState->setText(red ? refused : QString());
    LblHotKeyState->setVisible(red);
}

void TFrmOptions::AlignStartup() {
    // Used after settings were loaded, where OptionChanged uses Switch for a change of the option
    // itself.
    StartupEntry.Align(Core.Options().StartUp());
    ShowStartupProblem();
}

void TFrmOptions::ShowStartupProblem() {
    const QString& problem = StartupEntry.Problem();
    LblStartupProblem->setText(problem.isEmpty()
                                   ? QString()
                                   : Core.Messages().Message(QStringLiteral("MsgNoStartupEntry")) +
                                         u'\n' + problem);
    // Shown only with a problem to tell, so a later success takes the old message away.
    LblStartupProblem->setVisible(!problem.isEmpty());
}

void TFrmOptions::ButHelpClick() {
    // The manual is one page per language, as Help contents opens it; each
    // options page has its section there.
    static const char* const Sections[] = {
        "options-general",      "options-infopanel", "options-log",  "options-accounting",
        "options-restrictions", "options-columns",   "options-sound"};
    // There may be no current language; an empty sign is then passed on to find the manual.
    const TLngInfo* language = Core.Languages().CurrentLanguage();
    const QString path = ManualIndexFile(DataFolder() + QStringLiteral("/manual"),
                                         language ? language->Sign : QString());
    if (!QFileInfo(path).isFile()) {
        ShowMessageBox(this, windowTitle(),
                       Core.Messages().Message(QStringLiteral("MsgNoManual")) + path,
                       MbOk | MbIconWarning);
        return;
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const int page = Pages->currentIndex();
    // The sections stand in tab order, so page 2, the log, opens at options-log. A page past the
    // end of the table opens the manual at its top.
    if (page >= 0 && page < int(std::size(Sections)))
        url.setFragment(QLatin1String(Sections[page]));
    // A function set in OpenUrl takes the place of the desktop's opening, and its answer counts in
    // the same way.
    const bool opened = OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url);
    // No browser would open it: the page's path to open by hand, as Help
    // contents says it.
    if (!opened)
        ShowMessageBox(this, windowTitle(),
                       Core.Messages().Message(QStringLiteral("MsgOpenFailed")) + u'\r' +
                           url.toString(QUrl::PreferLocalFile),
                       MbOk | MbIconWarning);
}

}  // namespace orvane
