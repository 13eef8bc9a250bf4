/*
 * Builds the log window's central widget and carries traffic between its controls and the
 * TLogBrowser behind Logic. User actions go from control signals to Logic. Logic gets this widget
 * as its view, whose Show, Select and Set methods write state into the controls and whose getters
 * read it back. The Showing and SizingColumns flags mark changes made by the code, so that
 * handlers do not report them as the user's. Controls must exist before signals are connected, and
 * both come before Logic is given the view. Event filters add what signals do not report, such as
 * Escape and clicks.
 */
#include "browser/log_browser_widget.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "browser/status_bar_widget.h"
#include "controls/accessible_views_widget.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

constexpr int TreeIndent = 19;
// Side of a tree picture in logical pixels. TreeImages and the tree's icon size share it, so the
// pictures are drawn at the size at which they are shown.
constexpr int TreeImageSize = 16;
// The advanced row's design height; its controls may ask for more.
constexpr int AdvancedRowDesignHeight = 22;
// Time between two one-pixel steps of StepAdvancedRow. A row 22 pixels high, starting from 1,
// needs 21 steps, about 168 ms.
constexpr int AdvancedRowStepMs = 8;

// The image list of the tree: three pictures of one strip, drawn at the
// screen's pixel ratio so they stay crisp.
QList<QIcon> TreeImages(qreal ratio) {
    QList<QIcon> icons;
    QIcon images[3];
    // Each picture gets a pixmap for scales 1 and 2 and for the screen's own ratio. At a ratio of
    // 1.5 the side is 24, so the strip is rendered at 72 by 24 and cut at x 0, 24 and 48.
    for (const qreal scale : {qreal(1), qreal(2), ratio}) {
        const int side = int(std::lround(TreeImageSize * scale));
        QImageReader reader(QStringLiteral(":/IDB_TREE.svg"));
        reader.setScaledSize(QSize(side * 3, side));
        const QImage strip = reader.read();
        // An unreadable strip gives an empty list, not a list of empty icons, since the icons are
        // appended only after the loop.
        if (strip.isNull()) return icons;
        for (int i = 0; i < 3; ++i) {
            QPixmap picture = QPixmap::fromImage(strip.copy(i * side, 0, side, side));
            // Without the ratio a pixmap rendered for scale 2 would count as 32 logical pixels
            // wide instead of 16.
            picture.setDevicePixelRatio(scale);
            images[i].addPixmap(picture);
        }
    }
    for (const QIcon& icon : images) icons.append(icon);
    return icons;
}

// Keeps just the part of the day, so 1.25 gives 06:00 and -0.25 gives 18:00. Parts of a
// millisecond are cut off.
QTime TimeOfFraction(double fraction) {
    const double f = fraction - std::floor(fraction);
    const qint64 ms = qint64(std::floor(f * 86400000.0));
    // A tiny negative fraction can round to exactly 1.0 after the subtraction, which would be
    // 86400000 ms and no valid time. The clamp turns that into 23:59:59.999.
    return QTime::fromMSecsSinceStartOfDay(int(std::clamp<qint64>(ms, 0, 86399999)));
}

// Gives the time as a part of the day: 18:00 is 64800000 ms and gives 0.75. Midnight gives 0, and
// the last millisecond stays below 1.
double FractionOfTime(const QTime& time) {
    return double(time.msecsSinceStartOfDay()) / 86400000.0;
}

QToolButton* FlatButton(const QString& name, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(icon));
    // A tool button takes the focus by Tab alone unless told otherwise; this lets a click focus it
    // too.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The text a message gives, or the design text while no language gives one.
QString MessageOr(const TMessageLookup& messages, const char* key, const QString& design) {
    const QString text = messages.Message(QLatin1String(key));
    return text == MissingText ? design : text;
}

}  // namespace

TLogBrowserWidget::TLogBrowserWidget(const TBrowserServices& services, QMainWindow* window)
    : QWidget(window),
      Window(window),
      Messages(services.Messages),
      Logic(std::make_unique<TLogBrowser>(services)) {
    // Logic already exists here, because the panes take their models from it. SetView follows once
    // the controls are there, since a call from Logic to its view would reach for them.
    CreateControls();
    ConnectControls();
    Logic->SetView(this);
    Logic->Tree().SetImages(TreeImages(devicePixelRatioF()));
    Window->setCentralWidget(this);
    Window->statusBar()->setObjectName(QStringLiteral("StatusBar"));
    Window->statusBar()->addWidget(StatusPanels, 1);
    Window->statusBar()->setSizeGripEnabled(false);
    ShowFilter();
    UpdateAccessibleTexts();
    // The filter sits on the application, so Escape is seen in whichever control has the focus. It
    // also brings the tree pane's Resize events to eventFilter, as that pane gets no filter of its
    // own.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TLogBrowserWidget::FocusChanged);
}

// Stops the dispatcher and takes the view away from Logic first, so that nothing calls into a
// half-destroyed widget. Logic is a member and dies before the child views, which the QWidget base
// deletes, hence the models are detached here. The override cursor belongs to the whole
// application, so busy calls still open are closed as well.
TLogBrowserWidget::~TLogBrowserWidget() {
    Logic->Dispatcher().Stop();
    Logic->SetView(nullptr);
    // The models go with the browser, before the views do.
    Tree->setModel(nullptr);
    List->setModel(nullptr);
    while (BusyDepth > 0) SetBusy(false);
}

void TLogBrowserWidget::CreateControls() {
    HSplit = new QSplitter(Qt::Horizontal, this);
    HSplit->setObjectName(QStringLiteral("HSplit"));
    // Dragging the handle stops at a pane's minimum width and cannot fold the pane away.
    HSplit->setChildrenCollapsible(false);
    HideSplitterHandles(HSplit);
    HSplit->addWidget(CreateTreePane());
    HSplit->addWidget(CreateListPane());
    // The tree pane keeps its width when the window grows.
    HSplit->setStretchFactor(0, 0);
    HSplit->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HSplit);
    // The parent given here is temporary: the constructor adds the panels to the window's status
    // bar, which then becomes their parent.
    StatusPanels = new TStatusPanels(this);
}

QWidget* TLogBrowserWidget::CreateTreePane() {
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    CbTreeMode = new QComboBox(pane);
    KeepComboBoxName(CbTreeMode);
    CbTreeMode->setObjectName(QStringLiteral("CbTreeMode"));
    // The position of an entry is the mode number handed to CbTreeModeChange and read back from
    // TreeMode in ShowTreeSelection, so the order must match what Logic expects.
    CbTreeMode->addItems({QStringLiteral("By Connection"), QStringLiteral("By User Name")});
    CbTreeMode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(CbTreeMode);
    Tree = new QTreeView(pane);
    Tree->setObjectName(QStringLiteral("Tree"));
    // The view does not own the model. It stays a part of Logic, and the destructor detaches it.
    Tree->setModel(&Logic->Tree());
    Tree->setHeaderHidden(true);
    Tree->setRootIsDecorated(false);
    Tree->setIndentation(TreeIndent);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row and use its height for the rest, which matters when ExpandTree
    // opens a big tree.
    Tree->setUniformRowHeights(true);
    Tree->setIconSize(QSize(TreeImageSize, TreeImageSize));
    Tree->setMinimumWidth(40);
    Tree->setAccessibleName(QStringLiteral("Connections and users"));
    layout->addWidget(Tree, 1);
    return pane;
}

// Stacks the basic filter row, the hidden advanced row and the record list. The advanced row is
// made after the basic one because it copies its widths.
QWidget* TLogBrowserWidget::CreateListPane() {
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    PanFilter = new QWidget(pane);
    PanFilter->setObjectName(QStringLiteral("PanFilter"));
    auto* basic = new QHBoxLayout(PanFilter);
    basic->setContentsMargins(0, 0, 0, 0);
    basic->setSpacing(3);
    const QString dateFormat = ShortDateFormat();
    const auto dateEdit = [&](const QString& name) {
        auto* edit = new QDateEdit(PanFilter);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(dateFormat);
        edit->setMinimumDate(QDate(1900, 1, 1));
        edit->setMaximumDate(QDate(9999, 12, 31));
        // The calendar exists only once the popup is switched on, so this must come after
        // setCalendarPopup.
        DecorateCalendar(edit);
        return edit;
    };
    DEdFirst = dateEdit(QStringLiteral("DEdFirst"));
    LblDateSep = new QLabel(QStringLiteral(".."), PanFilter);
    LblDateSep->setObjectName(QStringLiteral("LblDateSep"));
    DEdLast = dateEdit(QStringLiteral("DEdLast"));
    CbPreset = new QComboBox(PanFilter);
    KeepComboBoxName(CbPreset);
    CbPreset->setObjectName(QStringLiteral("CbPreset"));
    // The position of an entry is the preset number that goes to SetPreset and comes back in
    // Controls().Preset. An entry added in the middle would shift the numbers after it.
    CbPreset->addItems({QStringLiteral("User defined"), QStringLiteral("Today"),
                        QStringLiteral("Yesterday"), QStringLiteral("Current week"),
                        QStringLiteral("Previous week"), QStringLiteral("Current month"),
                        QStringLiteral("Previous month")});
    // The box asks for room for 8 characters and not for its longest entry, so long translated
    // texts do not force the pane wider. The stretch factor gives it what is left of the row.
    CbPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CbPreset->setMinimumContentsLength(8);
    CbExclude = new QCheckBox(QStringLiteral("Exclude"), PanFilter);
    CbExclude->setObjectName(QStringLiteral("CbExclude"));
    SbUpdateList = FlatButton(QStringLiteral("SbUpdateList"), QStyle::SP_BrowserReload, PanFilter);
    SbAdvFilter = FlatButton(QStringLiteral("SbAdvFilter"), QStyle::SP_ArrowDown, PanFilter);
    SbAdvFilter->setCheckable(true);
    basic->addWidget(DEdFirst);
    basic->addWidget(LblDateSep);
    basic->addWidget(DEdLast);
    basic->addWidget(CbPreset, 1);
    basic->addWidget(CbExclude);
    basic->addWidget(SbUpdateList);
    basic->addWidget(SbAdvFilter);
    layout->addWidget(PanFilter);

    PanAdvFilter = new QWidget(pane);
    PanAdvFilter->setObjectName(QStringLiteral("PanAdvFilter"));
    auto* advanced = new QHBoxLayout(PanAdvFilter);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->setSpacing(3);
    const QString timeFormat = LongTimeFormat();
    const auto timeEdit = [&](const QString& name) {
        auto* edit = new QTimeEdit(PanAdvFilter);
        edit->setObjectName(name);
        edit->setDisplayFormat(timeFormat);
        return edit;
    };
    TPicFirst = timeEdit(QStringLiteral("TPicFirst"));
    TPicLast = timeEdit(QStringLiteral("TPicLast"));
    auto* timeSep = new QLabel(QStringLiteral(".."), PanAdvFilter);
    CbAdvPreset = new QComboBox(PanAdvFilter);
    KeepComboBoxName(CbAdvPreset);
    CbAdvPreset->setObjectName(QStringLiteral("CbAdvPreset"));
    CbAdvPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CbAdvPreset->setMinimumContentsLength(8);
    CbAdvExclude = new QCheckBox(QStringLiteral("Exclude"), PanAdvFilter);
    CbAdvExclude->setObjectName(QStringLiteral("CbAdvExclude"));
    // The advanced row lines up under the basic one: the same widths on both
    // sides of the preset boxes.
    const int dateWidth = std::max(DEdFirst->sizeHint().width(), TPicFirst->sizeHint().width());
    for (QWidget* w : {static_cast<QWidget*>(DEdFirst), static_cast<QWidget*>(DEdLast),
                       static_cast<QWidget*>(TPicFirst), static_cast<QWidget*>(TPicLast)})
        w->setFixedWidth(dateWidth);
    timeSep->setFixedWidth(LblDateSep->sizeHint().width());
    LblDateSep->setFixedWidth(LblDateSep->sizeHint().width());
    advanced->addWidget(TPicFirst);
    advanced->addWidget(timeSep);
    advanced->addWidget(TPicLast);
    advanced->addWidget(CbAdvPreset, 1);
    advanced->addWidget(CbAdvExclude);
    // Spacing, not an empty widget, so a screen reader finds no blank panel;
    // a spacing gets no layout spacing before it, so it takes that too.
    advanced->addSpacing(SbUpdateList->sizeHint().width() + SbAdvFilter->sizeHint().width() +
                         2 * basic->spacing());
    // A minimum and not a fixed width: both boxes start equally wide, while a longer caption can
    // still grow its box.
    const int excludeWidth =
        std::max(CbExclude->sizeHint().width(), CbAdvExclude->sizeHint().width());
    CbExclude->setMinimumWidth(excludeWidth);
    CbAdvExclude->setMinimumWidth(excludeWidth);
    layout->addWidget(PanAdvFilter);
    PanAdvFilter->hide();
    // The design hints, until a language gives its own.
    const std::pair<QWidget*, const char*> hints[] = {
        {PanFilter, "Basic Filter"},      {DEdFirst, "First date"},
        {DEdLast, "Last date"},           {SbUpdateList, "Apply Filter"},
        {SbAdvFilter, "Advanced filter"}, {PanAdvFilter, "Advanced Filter"},
        {TPicFirst, "First time"},        {TPicLast, "Last time"}};
    // UpdateAccessibleTexts reads these hints back as accessible names, so they must be set before
    // it runs.
    for (const auto& [w, hint] : hints) w->setToolTip(QLatin1String(hint));

    // Runs only while the advanced row folds or unfolds. ShowAdvancedFilter starts it, and
    // StepAdvancedRow stops it at either end.
    AdvTimer = new QTimer(this);
    AdvTimer->setInterval(AdvancedRowStepMs);
    connect(AdvTimer, &QTimer::timeout, this, &TLogBrowserWidget::StepAdvancedRow);

    List = new QTableView(pane);
    List->setObjectName(QStringLiteral("List"));
    List->setModel(&Logic->List());
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setShowGrid(false);
    List->setWordWrap(false);
    // Tab leaves the table for the next control instead of walking through its cells.
    List->setTabKeyNavigation(false);
    List->setCornerButtonEnabled(false);
    List->setAccessibleName(QStringLiteral("Records"));
    List->verticalHeader()->hide();
    // One height for every row: a million rows scroll without measuring any.
    List->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Text height plus 4 pixels: a font 16 pixels high gives rows of 20.
    List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 4);
    QHeaderView* header = List->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    // The user may drag the column edges. Such drags reach Logic through sectionResized, while
    // widths set by code are held back by SizingColumns.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(List, 1);
    return pane;
}

// Adds year buttons to the calendar's own navigation bar. The bar is found by the object name Qt
// gives it; where it or its horizontal layout is not found, the calendar works on without the two
// buttons.
void TLogBrowserWidget::DecorateCalendar(QDateEdit* edit) {
    QCalendarWidget* calendar = edit->calendarWidget();
    if (!calendar) return;
    calendar->setGridVisible(false);
    calendar->setFirstDayOfWeek(Qt::Monday);
    auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* row = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    if (!row) return;
    // The calendar steps by month; a year back and on are one click too.
    const auto yearButton = [&](const QString& name, int years, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(icon));
        // Turns the page and leaves the chosen date alone. From March 2024 the step -1 shows March
        // 2023, and the editor changes once the user picks a day.
        connect(button, &QToolButton::clicked, calendar, [calendar, years] {
            calendar->setCurrentPage(calendar->yearShown() + years, calendar->monthShown());
        });
        return button;
    };
    row->insertWidget(0,
                      yearButton(QStringLiteral("CalPrevYear"), -1, QStyle::SP_MediaSeekBackward));
    row->addWidget(yearButton(QStringLiteral("CalNextYear"), 1, QStyle::SP_MediaSeekForward));
}

// Joins the controls' signals to Logic. It must run after the views have their models, because
// setModel gives a view a new selection model and connections to an earlier one would be lost.
void TLogBrowserWidget::ConnectControls() {
    TLogBrowser& b = *Logic;
    // The combo boxes use activated, which comes from a user's choice and not from
    // setCurrentIndex. That is why these handlers need no Showing check, unlike the date and time
    // editors.
    connect(CbTreeMode, qOverload<int>(&QComboBox::activated), this,
            [&b](int index) { b.CbTreeModeChange(index); });
    connect(Tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TLogBrowserWidget::TreeSelectionChanged);
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!Showing) Logic->ListChange();
    });
    connect(List->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [&b](int column) { b.ListColumnClick(column); });
    // SetColumnWidths and WidenColumns resize sections too. Without this check their widths would
    // be reported as dragged by the user.
    connect(List->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!SizingColumns) Logic->ListColumnResized(column);
    });

    connect(CbPreset, qOverload<int>(&QComboBox::activated), this,
            [&b](int index) { b.SetPreset(index); });
    connect(DEdFirst, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!Showing) Logic->DEdFirstChange(DateFromQt(date));
    });
    connect(DEdLast, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!Showing) Logic->DEdLastChange(DateFromQt(date));
    });
    connect(TPicFirst, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        if (!Showing) Logic->TPicFirstChange(FractionOfTime(time));
    });
    connect(TPicLast, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        if (!Showing) Logic->TPicLastChange(FractionOfTime(time));
    });
    connect(CbAdvPreset, qOverload<int>(&QComboBox::activated), this,
            [&b](int index) { b.CbAdvPresetChange(index); });
    // The signal is clicked and not toggled, since setChecked in ShowFilter emits toggled and
    // would send the state back to Logic.
    connect(CbExclude, &QCheckBox::clicked, this, [&b](bool on) { b.CbExcludeClick(on); });
    connect(CbAdvExclude, &QCheckBox::clicked, this, [&b](bool on) { b.CbAdvExcludeClick(on); });
    connect(SbUpdateList, &QToolButton::clicked, this, [&b] { b.SbUpdateListClick(); });
    connect(SbAdvFilter, &QToolButton::clicked, this,
            [&b](bool down) { b.SbAdvFilterClick(down); });

    // A drag by the user beats a width still waiting to be applied, so the waiting one is dropped.
    // setSizes does not emit this signal, so SetTreePaneWidth does not come through here.
    connect(HSplit, &QSplitter::splitterMoved, this, [this] {
        WantedTreeWidth = -1;
        StatusBarResize();
    });
    connect(StatusPanels, &TStatusPanels::Resized, this, [this] { StatusBarResize(); });

    // Events that the controls do not report: the focus, the click sound.
    for (QObject* watched :
         {static_cast<QObject*>(Tree), static_cast<QObject*>(List),
          static_cast<QObject*>(Tree->viewport()), static_cast<QObject*>(List->viewport()),
          static_cast<QObject*>(CbTreeMode), static_cast<QObject*>(CbPreset),
          static_cast<QObject*>(CbAdvPreset), static_cast<QObject*>(HSplit)})
        watched->installEventFilter(this);
}

// Puts Refresh and a separator before beforeEntry in logMenu, and the Edit menu before beforeMenu.
// A null beforeEntry appends to the menu, and a null beforeMenu puts Edit at the end of the bar.
// The help menu is added last, to the right of both.
void TLogBrowserWidget::AddMenus(QMenuBar* bar, QMenu* logMenu, QAction* beforeEntry,
                                 QMenu* beforeMenu) {
    // The window is the parent because insertAction does not take ownership of an action.
    MnuRefresh = new QAction(QStringLiteral("Re&fresh"), Window);
    MnuRefresh->setObjectName(QStringLiteral("MnuRefresh"));
    MnuRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    logMenu->insertAction(beforeEntry, MnuRefresh);
    logMenu->insertSeparator(beforeEntry);
    connect(MnuRefresh, &QAction::triggered, this, [this] { Logic->MnuRefreshClick(); });

    MnuEdit = new QMenu(QStringLiteral("&Edit"), bar);
    MnuEdit->setObjectName(QStringLiteral("MnuEdit"));
    if (beforeMenu)
        bar->insertMenu(beforeMenu->menuAction(), MnuEdit);
    else
        bar->addMenu(MnuEdit);
    MnuSelectAll = MnuEdit->addAction(QStringLiteral("Select &All"));
    MnuSelectAll->setObjectName(QStringLiteral("MnuSelectAll"));
    MnuSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(MnuSelectAll, &QAction::triggered, this, [this] { Logic->MnuSelectAllClick(); });
    MnuDelete = MnuEdit->addAction(QStringLiteral("&Delete"));
    MnuDelete->setObjectName(QStringLiteral("MnuDelete"));
    MnuDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(MnuDelete, &QAction::triggered, this, [this] { Logic->MnuDeleteClick(); });

    MnuHelp = bar->addMenu(QStringLiteral("&?"));
    MnuHelp->setObjectName(QStringLiteral("MnuHelp"));
    MnuHelpContents = MnuHelp->addAction(QStringLiteral("&Help contents"));
    MnuHelpContents->setObjectName(QStringLiteral("MnuHelpContents"));
    connect(MnuHelpContents, &QAction::triggered, this, [this] { Logic->MnuHelpContentsClick(); });
    MnuBugReport = MnuHelp->addAction(QStringLiteral("&Bug Report"));
    MnuBugReport->setObjectName(QStringLiteral("MnuBugReport"));
    connect(MnuBugReport, &QAction::triggered, this, [this] { Logic->MnuBugReportClick(); });
}

// Logic goes first: the two calls after it read captions, hints and text widths from the controls,
// and would otherwise work with the old language's texts.
void TLogBrowserWidget::LanguageChanged() {
    Logic->LanguageChanged();
    UpdateAccessibleTexts();
    StatusBarResize();
}

// Derives the screen reader texts from what the controls show at this moment. It runs at
// construction and again after a language change, so it has to work on repeated calls.
void TLogBrowserWidget::UpdateAccessibleTexts() {
    // A control says what it is by its caption, else by its hint.
    const QList<QWidget*> controls = {CbTreeMode, DEdFirst,     DEdLast,     CbPreset,
                                      CbExclude,  SbUpdateList, SbAdvFilter, TPicFirst,
                                      TPicLast,   CbAdvPreset,  CbAdvExclude};
    for (QWidget* w : controls) {
        QString name = w->toolTip();
        // The ampersand marks the shortcut letter and must not be read out: "E&xclude" becomes
        // "Exclude".
        if (auto* box = qobject_cast<QCheckBox*>(w)) name = QString(box->text()).remove(u'&');
        w->setAccessibleName(name);
        w->setAccessibleDescription(w->toolTip());
    }
    // These two names have to be set after the loop, which has just given both boxes their bare
    // caption.
    const TMessageLookup& m = Messages;
    // The two "Exclude" boxes share their caption; a screen reader tells them apart.
    CbExclude->setAccessibleName(MessageOr(m, "CbExcludeName", QStringLiteral("Exclude dates")));
    CbAdvExclude->setAccessibleName(
        MessageOr(m, "CbAdvExcludeName", QStringLiteral("Exclude times of day")));
    // The tree and the list show no hint of their own; it names them instead.
    for (QWidget* w : {static_cast<QWidget*>(Tree), static_cast<QWidget*>(List)}) {
        // An empty hint leaves the earlier name in place, such as "Records". A hint set later is
        // moved into the name on the next call and cleared again, so no tooltip covers the rows.
        if (!w->toolTip().isEmpty()) {
            w->setAccessibleName(w->toolTip());
            w->setToolTip(QString());
        }
    }
    // The calendars open as windows of their own, which the window's
    // translation does not reach.
    const std::pair<QDateEdit*, QString> calendars[] = {
        {DEdFirst, MessageOr(m, "DEdFirstCalendar", QStringLiteral("First date select"))},
        {DEdLast, MessageOr(m, "DEdLastCalendar", QStringLiteral("Last date select"))}};
    // The names starting with "qt_" are those of Qt's own month buttons; the other two are the
    // buttons made in DecorateCalendar. A button that is not found is passed over.
    const std::pair<const char*, QString> buttons[] = {
        {"CalPrevYear", MessageOr(m, "CalPrevYear", QStringLiteral("Previous year"))},
        {"qt_calendar_prevmonth", MessageOr(m, "CalPrevMonth", QStringLiteral("Previous month"))},
        {"qt_calendar_nextmonth", MessageOr(m, "CalNextMonth", QStringLiteral("Next month"))},
        {"CalNextYear", MessageOr(m, "CalNextYear", QStringLiteral("Next year"))}};
    for (const auto& [edit, title] : calendars) {
        QCalendarWidget* calendar = edit->calendarWidget();
        if (!calendar) continue;
        calendar->setWindowTitle(title);
        calendar->setAccessibleName(title);
        for (const auto& [name, hint] : buttons) {
            if (auto* button = calendar->findChild<QToolButton*>(QLatin1String(name))) {
                button->setToolTip(hint);
                button->setAccessibleName(hint);
            }
        }
    }
}

// Also true before the first animation, and after a change made without one.
bool TLogBrowserWidget::AdvancedRowSettled() const { return !AdvTimer->isActive(); }

// The larger of the design height and what the layout asks for: a hint of 20 gives 22, a hint of
// 26 gives 26.
int TLogBrowserWidget::AdvancedRowHeight() const {
    return std::max(AdvancedRowDesignHeight, PanAdvFilter->layout()->sizeHint().height());
}

// Brings button, arrow and row to the wanted state, at once or through AdvTimer. A call that
// reverses a running animation goes on from the height reached so far.
void TLogBrowserWidget::ShowAdvancedFilter(bool shown, bool animate) {
    {
        // Sets the button to match without its signals going out, as the change may come from
        // Logic and not from a click.
        const QSignalBlocker block(SbAdvFilter);
        SbAdvFilter->setChecked(shown);
    }
    SbAdvFilter->setIcon(style()->standardIcon(shown ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    AdvUnfolding = shown;
    if (!animate) {
        AdvTimer->stop();
        PanAdvFilter->setFixedHeight(AdvancedRowHeight());
        PanAdvFilter->setVisible(shown);
        return;
    }
    // A hidden row starts one pixel high before it is shown, so its full height does not flash up.
    // A row still folding is visible and keeps its AdvHeight.
    if (shown && !PanAdvFilter->isVisible()) {
        AdvHeight = 1;
        PanAdvFilter->setFixedHeight(AdvHeight);
        PanAdvFilter->show();
    } else if (!shown) {
        // Taken from the widget, because a row shown without animation has its full height while
        // AdvHeight was not updated.
        AdvHeight = PanAdvFilter->height();
    }
    AdvTimer->start();
}

// Moves the row by one pixel per tick. With a full height of 24, unfolding goes from 1 to 24 in 23
// ticks; folding goes down from 24 and hides the row on the 24th, when AdvHeight reaches 0.
void TLogBrowserWidget::StepAdvancedRow() {
    // Asked anew on each tick, so a layout that changes in mid-animation moves the goal with it.
    const int full = AdvancedRowHeight();
    AdvHeight += AdvUnfolding ? 1 : -1;
    if (AdvUnfolding && AdvHeight >= full) {
        AdvTimer->stop();
        PanAdvFilter->setFixedHeight(full);
        return;
    }
    if (!AdvUnfolding && AdvHeight < 1) {
        AdvTimer->stop();
        // Hiding comes before the height is restored, or the row would jump to full size for a
        // moment.
        PanAdvFilter->hide();
        PanAdvFilter->setFixedHeight(full);
        return;
    }
    PanAdvFilter->setFixedHeight(AdvHeight);
}

// ---- what the browser asks

bool TLogBrowserWidget::ListHasFocus() const { return LastFocus == List; }

void TLogBrowserWidget::FocusChanged(QWidget*, QWidget* now) {
    // The menu bar and its menus take the focus only for the time of a
    // command; another window, or none, leaves ours as it was.
    if (!now || qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now)) return;
    // Dialogs, calendar popups and the drop-down lists of combo boxes are windows of their own, so
    // focus moving there leaves LastFocus as it was.
    if (now->window() != Window) return;
    LastFocus = now;
}

// Reads the selection as ranges and not as single indexes, so the work grows with the number of
// ranges and not of rows. Rows 3 to 7 give {3, 7}, both ends included.
std::vector<TRowRange> TLogBrowserWidget::SelectedRows() const {
    std::vector<TRowRange> rows;
    const QItemSelection selection = List->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        rows.push_back({range.top(), range.bottom()});
    return NormalRanges(rows, Logic->List().RowCount());
}

// Replaces the selection with the given rows, whose Last is included. Empty input, or a model
// without columns, clears it. Logic hears nothing of it through ListChange, because Showing is set
// until the method returns.
void TLogBrowserWidget::SelectRows(const std::vector<TRowRange>& rows, bool current) {
    TRecordListModel& model = Logic->List();
    QItemSelectionModel* selection = List->selectionModel();
    const int columns = model.columnCount();
    const QScopedValueRollback<bool> showing(Showing, true);
    if (rows.empty() || columns == 0) {
        selection->clearSelection();
        return;
    }
    // The ranges are gathered first and applied in one call, so the selection changes once and not
    // once per range.
    QItemSelection wanted;
    for (const TRowRange& r : rows)
        wanted.select(model.index(r.First, 0), model.index(r.Last, columns - 1));
    selection->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (current) {
        const QModelIndex first = model.index(rows.front().First, 0);
        // NoUpdate moves the current cell and leaves the rows just selected as they are.
        selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        List->scrollTo(first);
    }
}

// Showing is not set here, so this selection is reported to Logic->ListChange like one made by the
// user.
void TLogBrowserWidget::SelectAllRows() { List->selectAll(); }

// One width per column in the model's order, even if the header shows them otherwise.
// SetColumnWidths takes them in the same order.
std::vector<int> TLogBrowserWidget::ColumnWidths() const {
    std::vector<int> widths;
    const QHeaderView* header = List->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) widths.push_back(header->sectionSize(i));
    return widths;
}

// A negative width means a fit to the contents: {80, -1, 120} gives 80, a fitted column and 120.
// Widths beyond the last column are ignored, and columns without a width keep theirs.
void TLogBrowserWidget::SetColumnWidths(const std::vector<int>& widths) {
    const QScopedValueRollback<bool> sizing(SizingColumns, true);
    for (int i = 0; i < int(widths.size()) && i < Logic->List().columnCount(); ++i) {
        if (widths[size_t(i)] < 0)
            List->resizeColumnToContents(i);
        else
            List->setColumnWidth(i, widths[size_t(i)]);
    }
}

// Widens the given columns where their header or cells need it and does not narrow any. A column
// of 90 with a header hint of 60 and cells of 75 and 110 becomes 110; with cells of 75 and 80 it
// stays at 90. Unknown columns are skipped, and empty rows mean a fit by the view's own measure.
void TLogBrowserWidget::WidenColumns(const std::vector<int>& columns,
                                     const std::vector<int>& rows) {
    const QScopedValueRollback<bool> sizing(SizingColumns, true);
    const QAbstractItemModel& model = Logic->List();
    QHeaderView* header = List->horizontalHeader();
    // More rows than a fit to the widest cell measures are left to that fit.
    const bool fit = rows.empty() || int(rows.size()) > header->resizeContentsPrecision();
    // QTableView makes sizeHintForColumn protected, while the base class has it public, so the
    // call goes through a base pointer.
    const QAbstractItemView* view = List;
    for (const int column : columns) {
        if (column < 0 || column >= model.columnCount()) continue;
        int wanted = header->sectionSizeHint(column);
        if (fit) {
            wanted = std::max(wanted, view->sizeHintForColumn(column));
        } else {
            for (const int row : rows)
                wanted = std::max(wanted, view->sizeHintForIndex(model.index(row, column)).width());
        }
        if (wanted > header->sectionSize(column)) header->resizeSection(column, wanted);
    }
}

// Shows the tree mode and node held by Logic. A node without a valid index clears the selection.
// With Showing set, TreeSelectionChanged returns at once and the node is not sent back.
void TLogBrowserWidget::ShowTreeSelection(const TTreeNode* node) {
    const QScopedValueRollback<bool> showing(Showing, true);
    CbTreeMode->setCurrentIndex(Logic->TreeMode());
    const QModelIndex index = Logic->Tree().IndexOf(node);
    if (index.isValid())
        Tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        Tree->selectionModel()->clearSelection();
}

void TLogBrowserWidget::TreeSelectionChanged() {
    if (Showing) return;
    const QModelIndexList selected = Tree->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        // A click beside the nodes chooses none: the node chosen stays, and so
        // does its list.
        const QModelIndex current = Tree->currentIndex();
        if (current.isValid()) {
            // Selecting the node again emits selectionChanged and enters this method a second
            // time; the flag ends that inner call.
            const QScopedValueRollback<bool> showing(Showing, true);
            Tree->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    // An empty selection gets this far only when there is no current node either, and Logic is
    // then told of a null node.
    const TTreeNode* node = selected.isEmpty() ? nullptr : Logic->Tree().NodeOf(selected.first());
    Logic->TreeChange(node);
}

void TLogBrowserWidget::ExpandTree() { Tree->expandAll(); }

// Copies Logic's filter state into the controls. setDate and setTime emit their change signals
// even when called from code, so Showing must cover the whole method; without it each value would
// come back as an edit by the user.
void TLogBrowserWidget::ShowFilter() {
    const QScopedValueRollback<bool> showing(Showing, true);
    const TFilterControls& c = Logic->Controls();
    DEdFirst->setDate(DateToQt(c.FirstDate));
    DEdLast->setDate(DateToQt(c.LastDate));
    CbPreset->setCurrentIndex(c.Preset);
    CbExclude->setChecked(c.Exclude);
    TPicFirst->setTime(TimeOfFraction(c.FirstTime));
    TPicLast->setTime(TimeOfFraction(c.LastTime));
    QStringList shown;
    for (int i = 0; i < CbAdvPreset->count(); ++i) shown.append(CbAdvPreset->itemText(i));
    // The list is refilled only when its texts differ, which spares the box a needless reset each
    // time the filter is shown.
    if (shown != c.AdvTexts) {
        CbAdvPreset->clear();
        CbAdvPreset->addItems(c.AdvTexts);
    }
    // Must come after the refill, because clear drops the current index.
    CbAdvPreset->setCurrentIndex(c.AdvPreset);
    CbAdvExclude->setChecked(c.AdvExclude);
}

void TLogBrowserWidget::ShowStatusText(int panel, const QString& text) {
    StatusPanels->SetText(panel, text);
}

// Fits the status panels to the tree pane and to their texts. It is called again whenever the
// splitter, the panels or the language change.
void TLogBrowserWidget::StatusBarResize() {
    // The four labels are panels 2, 4, 6 and 8, as i from 0 to 3 gives 2 + 2 * i. Each gets at
    // least StatusLabelWidth, or more if its text and margin need it.
    std::array<int, 4> labels{};
    for (int i = 0; i < 4; ++i)
        labels[size_t(i)] =
            std::max(StatusLabelWidth, StatusPanels->TextWidth(2 + 2 * i) + StatusTextMargin);
    // The panels start where the window does; the tree pane's right edge is
    // where panel 1 ends.
    const int treeRight =
        HSplit->widget(0)->mapTo(Window, QPoint(HSplit->widget(0)->width(), 0)).x();
    StatusPanels->SetWidths(
        StatusPanelWidths(StatusPanels->width(), treeRight, StatusPanels->TextWidth(1), labels));
}

// Counts nested calls, so the wait cursor is set by the first true and removed by the matching
// last false. Two calls with true need two with false; a false too many is ignored.
void TLogBrowserWidget::SetBusy(bool busy) {
    if (busy) {
        if (BusyDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (BusyDepth > 0 && --BusyDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

// A width still waiting to be applied comes first, so a caller gets back what it asked for even
// before the window has been laid out.
int TLogBrowserWidget::TreePaneWidth() const {
    if (WantedTreeWidth >= 0) return WantedTreeWidth;
    const QList<int> sizes = HSplit->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

// Gives the tree pane its width and the list the rest: with 799 pixels to share, 250 leaves 549. A
// negative width counts as 0. A width that does not leave room for the list stays in
// WantedTreeWidth, and eventFilter tries it again.
void TLogBrowserWidget::SetTreePaneWidth(int width) {
    WantedTreeWidth = std::max(0, width);
    const int total = HSplit->width() - HSplit->handleWidth();
    // Before the window has its size the splitter has none to share: the
    // width is kept and given at the next resize.
    if (total > WantedTreeWidth) {
        HSplit->setSizes({WantedTreeWidth, total - WantedTreeWidth});
        // A value of -1 means that no width is waiting, and TreePaneWidth reads the splitter
        // again.
        WantedTreeWidth = -1;
    }
    StatusBarResize();
}

// A third of the window, rounded down: 1000 gives 333.
int TLogBrowserWidget::DefaultTreePaneWidth() const { return Window->width() / 3; }

QObject* TLogBrowserWidget::BoxOwner() { return Window; }

// Swallows nothing but the Escape that minimises the window. The other events are looked at and
// passed on, so the controls still handle them.
bool TLogBrowserWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Escape in any control of the window minimises the program.
            auto* key = static_cast<QKeyEvent*>(event);
            // The application's filter also sees objects that are not widgets, for which this is
            // null. Widgets in a dialog or popup have another window, so Escape still closes
            // those.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && widget &&
                widget->window() == Window) {
                Window->showMinimized();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            if (watched == Tree) Logic->TreeEnter();
            if (watched == List) Logic->ListEnter();
            break;
        case QEvent::MouseButtonPress:
            // Mouse presses in the tree and the list go to their viewports, so those are compared
            // here and not the views.
            if (watched == Tree->viewport() || watched == List->viewport() ||
                watched == CbTreeMode || watched == CbPreset || watched == CbAdvPreset)
                Logic->PlayClick();
            break;
        case QEvent::Resize:
            if (watched == HSplit && WantedTreeWidth >= 0) {
                const int wanted = WantedTreeWidth;
                // The filter runs before the splitter has handled its own resize. The zero timer
                // waits until that is done, so the sizes are not shared out again afterwards.
                QTimer::singleShot(0, this, [this, wanted] {
                    // Several resizes may queue several calls. Once one has applied the width, or
                    // a drag has dropped it, WantedTreeWidth is -1 and the later calls do nothing;
                    // a newer width makes an older call lapse too.
                    if (WantedTreeWidth == wanted) SetTreePaneWidth(wanted);
                });
            }
            // Panels 0 and 1 follow the tree pane's width.
            if (watched == HSplit->widget(0)) StatusBarResize();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvane
