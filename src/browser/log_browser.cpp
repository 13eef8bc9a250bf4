/*
 * Keeps the tree, the record list, the filter rows and the status texts in step with the log and
 * with each other. Selecting a tree node fills the time presets and raises a refill; the refill
 * reads the filter and raises a totals request, which the dispatcher serves later in the same
 * pass. Counters remembered from the last look at the log tell whether new records can be added in
 * place or the tree must be rebuilt. While the tree or the list is being filled, flags make the
 * handlers ignore the events this sets off in the view.
 */
#include "browser/log_browser.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "settings/sound.h"
#include "util/clock.h"
#include "util/message_box.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

const QString Caption = QStringLiteral("Orvane");

QString Section(const char* name) { return QLatin1String(name); }

}  // namespace

// One pass from left to right, so that inserted text is not scanned again. Only the first "%d"
// takes the count, and a "%" before any other character stays: with 3, "%d of %d, 5%%" gives "3 of
// %d, 5%".
QString FormatCount(const QString& format, int count) {
    QString out;
    bool replaced = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (format[i + 1] == u'd' && !replaced) {
                out += QString::number(count);
                replaced = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// A sign that holds a slash, is ".." or has no folder of its own falls back to the manual folder
// itself. Whether index.html exists is left to the caller.
QString ManualIndexFile(const QString& manualFolder, const QString& sign) {
    QString folder = manualFolder;
    if (!sign.isEmpty() && !sign.contains(u'/') && sign != QLatin1String("..") &&
        QFileInfo(folder + u'/' + sign).isDir())
        folder += u'/' + sign;
    return folder + QStringLiteral("/index.html");
}

QUrl BugReportUrl(const QString& mail, const QString& versionText) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(mail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("Orvane ") + versionText + QStringLiteral(" Bug Report"));
    url.setQuery(query);
    return url;
}

TLogBrowser::TLogBrowser(const TBrowserServices& services, QObject* parent)
    : QObject(parent),
      Services(services),
      ListModel(services.Log),
      Costs(services.Log, services.Costs),
      Jobs(this) {
    TreeModel.setObjectName(QStringLiteral("TreeModel"));
    ListModel.setObjectName(QStringLiteral("ListModel"));
    ListModel.SetCaptions(Services.Messages);
    // Until the language is applied, the design texts.
    Filter.AdvTexts = {QStringLiteral("User defined"), QStringLiteral("Full day")};
    const TDateTime today = Services.Clock.Date();
    Filter.FirstDate = Filter.LastDate = today;
    // The order must match the fields of TJobs: all five have the same type, so a swapped pair
    // would still compile. The jobs look up View when they run, so a view set later is the one
    // they use.
    Jobs.SetJobs({[this] { FollowLog(); }, [this] { FillTimePresets(); }, [this] { FillList(); },
                  [this] { UpdateTotals(); }, [this] { View->HideApplication(); }});
    SeeLog();
    // The columns the options switch on take effect at the next refill.
    connect(&Services.Options, &TOptions::Changed, this, [this](TOptionId id) {
        // This relies on the order of TOptionId: each id from LogUserName to LogDevName counts as
        // a column option, so an id added between them raises a refill too.
        if (int(id) >= int(TOptionId::LogUserName) && int(id) <= int(TOptionId::LogDevName))
            Jobs.RefillRequested = true;
    });
}

TLogBrowser::~TLogBrowser() { Jobs.Stop(); }

// A null view becomes NoView, so View can be called everywhere without a check.
void TLogBrowser::SetView(TBrowserView* view) { View = view ? view : &NoView; }

QString TLogBrowser::Message(const char* key) const {
    return Services.Messages.Message(QLatin1String(key));
}

QString TLogBrowser::StatusText(int panel) const {
    return panel >= 0 && panel < StatusPanelCount ? Panels[size_t(panel)] : QString();
}

// The panel is not checked here, so callers must pass one below StatusPanelCount. The text is also
// kept, so StatusText can answer without asking the view.
void TLogBrowser::ShowStatus(int panel, const QString& text) {
    Panels[size_t(panel)] = text;
    View->ShowStatusText(panel, text);
}

void TLogBrowser::PlayClick() {
    if (Services.PlaySound) Services.PlaySound(SndClick);
}

void TLogBrowser::SeeLog() {
    Changes = Services.Log.ChangeCount();
    Appends = Services.Log.AppendCount();
    SeenCount = Services.Log.Count();
}

// True when nothing but appends happened since SeeLog: as many changes as appends, and the count
// grown by the same number. With 10 records seen, three appends give 3 changes, 3 appends and 13
// records; one more change that is no append makes it 4 against 3, and the answer is false.
bool TLogBrowser::LogInStep() const {
    const TZuLog& log = Services.Log;
    const quint64 appended = log.AppendCount() - Appends;
    return log.ChangeCount() - Changes == appended &&
           qint64(log.Count()) == qint64(SeenCount) + qint64(appended);
}

TRecordFilter TLogBrowser::CurrentFilter() const {
    TRecordFilter f;
    if (Current) {
        f.UserName = Current->Data.UserName;
        f.ConnName = Current->Data.ConnName;
    }
    f.FirstDate = Filter.FirstDate;
    f.LastDate = Filter.LastDate;
    f.Exclude = Filter.Exclude;
    f.FirstTime = Filter.FirstTime;
    f.LastTime = Filter.LastTime;
    f.AdvExclude = Filter.AdvExclude;
    return f;
}

// ---- the tree

void TLogBrowser::BuildTree() {
    const bool remembered = Current != nullptr;
    // Copied by value, because the node that Current points at may not outlive the rebuild; the
    // names are what finds its successor.
    const TTreeData names = remembered ? Current->Data : TTreeData();
    View->SetBusy(true);
    // Selection events that the view sends during the rebuild end at once in TreeChange.
    TreeBuilding = true;
    Current = nullptr;
    TreeModel.Build(Services.Log, Mode, Message("MsgAllRecords"));
    SeeLog();
    TreeBuilding = false;
    const TTreeNode* node =
        remembered ? TreeModel.FindTreeNode(nullptr, names.UserName, names.ConnName) : nullptr;
    // This must follow the reset of TreeBuilding, or TreeChange would return early and Current
    // would stay null. Through TreeChange each rebuild also raises a refill. When the remembered
    // names are gone, the root is selected.
    SelectNode(node ? node : TreeModel.Root());
    View->ExpandTree();
    View->SetBusy(false);
}

void TLogBrowser::CbTreeModeChange(int mode) {
    const bool remembered = Current != nullptr;
    const TTreeData names = remembered ? Current->Data : TTreeData();
    // Any value other than TmByUserName counts as TmByConnection, so an odd value cannot reach the
    // tree model.
    Mode = mode == TmByUserName ? TmByUserName : TmByConnection;
    BuildTree();
    if (!remembered) return;
    const TTreeNode* node = TreeModel.FindTreeNode(nullptr, names.UserName, names.ConnName);
    if (node && node != Current) SelectNode(node);
}

// TreeChange is called directly, so the selection takes effect even when the view sends no event
// or there is no view. A second call caused by the view's own event only repeats the same
// settings.
void TLogBrowser::SelectNode(const TTreeNode* node) {
    View->ShowTreeSelection(node);
    TreeChange(node);
}

// Below the root's children the parent's text comes first, so a node "B" under "A" reads "A, B".
QString TLogBrowser::NodeText(const TTreeNode* node) const {
    if (!node) return Message("MsgNoRecords");
    if (!node->Parent) return Message("MsgAllRecords");
    if (!node->Parent->Parent) return node->Text;
    return node->Parent->Text + QStringLiteral(", ") + node->Text;
}

void TLogBrowser::TreeChange(const TTreeNode* node) {
    if (TreeBuilding) return;
    Current = node;
    SelUser.clear();
    SelConn.clear();
    if (node && node->Parent) {
        SelUser = node->Data.UserName;
        SelConn = node->Data.ConnName;
    }
    ShowStatus(0, NodeText(node));
    // Done at once and before the refill, because the periods depend on the node's connection and
    // the refill filters by the times chosen here.
    FillTimePresets();
    Jobs.RefillRequested = true;
}

// ---- the list

void TLogBrowser::FillList() {
    View->SetBusy(true);
    // Keeps ListChange quiet while rows and selection change; the totals are requested once at the
    // end instead.
    ListFilling = true;
    // After a list with rows the columns keep their widths and widen where the
    // new rows need it; after one without, they are fitted anew. A width the
    // user gave by hand stays either way.
    const bool hadRows = ListModel.RowCount() > 0;
    // -1 has the view fit the column. After an empty list with only column 1 sized by hand to 80,
    // the widths begin -1, 80, -1.
    std::vector<int> widths(size_t(ColumnKindCount), -1);
    const std::vector<int> shown = View->ColumnWidths();
    for (size_t i = 0; i < shown.size() && i < widths.size(); ++i)
        if (hadRows || (i < HandSized.size() && HandSized[i])) widths[i] = shown[i];
    // Read before the fill, while the selected rows still belong to the row count they are checked
    // against.
    const std::vector<TRowRange> selected =
        NormalRanges(View->SelectedRows(), ListModel.RowCount());
    const int remembered = selected.empty() ? -1 : selected.front().First;
    if (Current)
        ListModel.Fill(ColumnKindsOf(Services.Options), CurrentFilter());
    else
        ListModel.Clear();
    const int rows = ListModel.RowCount();
    if (rows > 0) {
        // By position, not by record.
        const int row = remembered >= 0 && remembered < rows ? remembered : 0;
        View->SelectRows({{row, row}}, true);
    }
    // Fill may have changed the number of columns, so the widths are cut to the new count here.
    // They go by position, not by the kind of column.
    widths.resize(size_t(ListModel.columnCount()));
    View->SetColumnWidths(widths);
    // Kept widths may be too narrow for the new rows. Without earlier rows the columns were just
    // fitted, so nothing is left to widen.
    if (hadRows) View->WidenColumns(FittedColumns(), {});
    ListFilling = false;
    Jobs.TotalsRequested = true;
    View->SetBusy(false);
}

void TLogBrowser::ReloadLog() {
    // Memory holding what the file lacks (records whose append failed, a
    // deletion not yet saved) is the newer: a reload would lose it.
    if (!Services.Log.Modified()) Services.Log.Reload();
    // Also done when the reload was skipped, so a refresh renews the tree and the list either way.
    BuildTree();
}

void TLogBrowser::FollowLog() {
    // Without a tree there is nothing to extend: the log counts as seen, and the first BuildTree
    // reads all of it anyway.
    if (!TreeModel.Root()) {
        SeeLog();
        return;
    }
    if (!LogInStep()) {
        BuildTree();
        return;
    }
    // In step and with an equal count means that nothing was appended, so an idle pass ends here.
    if (Services.Log.Count() == SeenCount) return;
    if (TreeModel.AddRecords(Services.Log, SeenCount) > 0) View->ExpandTree();
    // The new rows are measured alone: the list may be long.
    std::vector<int> rows;
    const int inserted = ListModel.InsertAppended(&rows);
    // A negative result is answered with a full refill. With zero, the list and the totals stay as
    // they are.
    if (inserted < 0) Jobs.RefillRequested = true;
    if (inserted > 0) {
        Jobs.TotalsRequested = true;
        View->WidenColumns(FittedColumns(), rows);
    }
    // Comes last, because AddRecords above needs the old SeenCount as the index of the first new
    // record.
    SeeLog();
}

// HandSized reaches only to the last column the user has sized, so positions beyond its end count
// as fitted.
std::vector<int> TLogBrowser::FittedColumns() const {
    std::vector<int> columns;
    for (int i = 0; i < ListModel.columnCount(); ++i)
        if (i >= int(HandSized.size()) || !HandSized[size_t(i)]) columns.push_back(i);
    return columns;
}

// ---- the filter rows

void TLogBrowser::SetPreset(int index) {
    Filter.Preset = index;
    CbPresetChange();
}

// The range is worked out anew from the clock's date on each call, which is why
// MoveDateFilterToNewDay needs no more than this.
void TLogBrowser::CbPresetChange() {
    FilterChanging = true;
    TDateTime first = 0, last = 0;
    // A preset that yields no range leaves both dates as they stand.
    if (DatePresetRange(Filter.Preset, Services.Clock.Date(), &first, &last)) {
        Filter.FirstDate = first;
        Filter.LastDate = last;
    }
    FilterChanging = false;
    View->ShowFilter();
    // While the state loads no refill is raised here: the BuildTree at the end of LoadBrowserState
    // brings one, with the whole filter in place.
    if (Filter.Preset >= DpToday && Filter.Preset < DatePresetCount && !StateLoading)
        Jobs.RefillRequested = true;
}

// A date set by hand turns the preset to user defined but raises no refill. The list follows with
// SbUpdateListClick or the next refill that something else raises.
void TLogBrowser::DEdFirstChange(TDateTime date) {
    Filter.FirstDate = DayStart(date);
    if (!FilterChanging) Filter.Preset = DpUserDefined;
    View->ShowFilter();
}

void TLogBrowser::DEdLastChange(TDateTime date) {
    Filter.LastDate = DayStart(date);
    if (!FilterChanging) Filter.Preset = DpUserDefined;
    View->ShowFilter();
}

// Entry 0 is the user defined time range. As with the dates, the list waits for the next refill.
void TLogBrowser::TPicFirstChange(double time) {
    Filter.FirstTime = time;
    if (!FilterChanging) Filter.AdvPreset = 0;
    View->ShowFilter();
}

void TLogBrowser::TPicLastChange(double time) {
    Filter.LastTime = time;
    if (!FilterChanging) Filter.AdvPreset = 0;
    View->ShowFilter();
}

void TLogBrowser::CbAdvPresetChange(int index) {
    FilterChanging = true;
    // An index without an entry becomes the full day.
    if (index < 0 || index >= Filter.AdvTexts.size()) index = 1;
    Filter.AdvPreset = index;
    if (index == 1) {
        Filter.FirstTime = 0;
        Filter.LastTime = FullDayLastTime;
    } else if (index >= FixedTimePresets) {
        // The index is in range because FillTimePresets builds one text for each period after the
        // fixed entries. With two fixed entries, index 3 takes AdvPeriods[1].
        const TTimePreset& period = Filter.AdvPeriods[index - FixedTimePresets];
        Filter.FirstTime = period.From;
        Filter.LastTime = period.To;
    }
    FilterChanging = false;
    View->ShowFilter();
    // Entry 0 keeps the present times, so there is nothing new to filter by.
    if (index != 0 && !StateLoading) Jobs.RefillRequested = true;
}

void TLogBrowser::CbExcludeClick(bool checked) {
    Filter.Exclude = checked;
    Jobs.RefillRequested = true;
}

void TLogBrowser::CbAdvExcludeClick(bool checked) {
    Filter.AdvExclude = checked;
    Jobs.RefillRequested = true;
}

void TLogBrowser::SbUpdateListClick() { Jobs.RefillRequested = true; }

void TLogBrowser::SbAdvFilterClick(bool down) {
    Filter.AdvShown = down;
    View->ShowAdvancedFilter(down, true);
}

void TLogBrowser::FillTimePresets() {
    // Without a node there is no connection to look up periods for; a pending preset keeps
    // waiting.
    if (!Current) return;
    // A preset from the settings may name an entry that did not exist when it was loaded. It takes
    // precedence once, and is then cleared so that later calls keep the user's choice.
    int chosen = Filter.AdvPending > 0 ? Filter.AdvPending : Filter.AdvPreset;
    Filter.AdvPending = 0;
    Filter.AdvPeriods = PriceRulePeriods(Services.Rules, Current->Data.ConnName);
    Filter.AdvTexts = {Message("CbAdvPreset0"), Message("CbAdvPreset1")};
    for (const TTimePreset& period : std::as_const(Filter.AdvPeriods))
        Filter.AdvTexts.append(period.Text);
    // Another connection may have fewer periods: with two fixed entries and one period, a chosen 5
    // becomes 2, the last entry.
    if (chosen >= Filter.AdvTexts.size()) chosen = int(Filter.AdvTexts.size()) - 1;
    // Applied even if the index is unchanged, since the same index can stand for other times under
    // this connection.
    CbAdvPresetChange(chosen);
}

// ---- sorting

void TLogBrowser::ListColumnClick(int column) {
    PlayClick();
    // The click is tried on a copy first, to see where it leads while the model still has its old
    // order.
    TListSort next = ListModel.Sort();
    next.Click(column);
    if (next.SortState == SsUnsorted || !ListModel.InStep()) {
        ListModel.ClickColumn(column);
        // Log order comes back with the refill.
        Jobs.RefillRequested = true;
        return;
    }
    // The selected records stay selected wherever the sort puts them.
    const std::vector<TRowRange> selected =
        NormalRanges(View->SelectedRows(), ListModel.RowCount());
    std::vector<char> marked;
    if (!selected.empty()) {
        // Marks go by log index, because row numbers change with the sort. If the rows show
        // records 4, 2 and 7 and row 1 is selected, record 2 is marked; sorted to 2, 4, 7, row 0
        // is selected.
        marked.assign(size_t(Services.Log.Count()), 0);
        for (const TRowRange& r : selected)
            for (int row = r.First; row <= r.Last; ++row)
                marked[size_t(ListModel.LogIndex(row))] = 1;
    }
    // The same records stay selected, so the totals hold and ListChange need not request them.
    ListFilling = true;
    if (!selected.empty()) View->SelectRows({}, false);
    ListModel.ClickColumn(column);
    if (!selected.empty()) {
        std::vector<TRowRange> ranges;
        const std::vector<uint32_t>& rows = ListModel.Rows();
        for (int row = 0; row < int(rows.size()); ++row) {
            if (!marked[rows[size_t(row)]]) continue;
            // Neighbouring rows join into one range: marked rows 2, 3 and 5 give {2, 3} and {5,
            // 5}.
            if (!ranges.empty() && ranges.back().Last == row - 1)
                ranges.back().Last = row;
            else
                ranges.push_back({row, row});
        }
        View->SelectRows(ranges, false);
    }
    ListFilling = false;
}

void TLogBrowser::ListColumnResized(int column) {
    if (column < 0 || column >= ColumnKindCount) return;
    // Grows on demand; positions skipped on the way count as not sized by hand.
    if (int(HandSized.size()) <= column) HandSized.resize(size_t(column) + 1, false);
    HandSized[size_t(column)] = true;
}

// ---- focus and selection

void TLogBrowser::ListChange() {
    if (!ListFilling) Jobs.TotalsRequested = true;
}

// The totals cover the selected rows while the list has the focus and all rows otherwise, so a
// change of focus alone can alter them.
void TLogBrowser::TreeEnter() { Jobs.TotalsRequested = true; }

void TLogBrowser::ListEnter() { Jobs.TotalsRequested = true; }

// ---- the status bar

void TLogBrowser::UpdateTotals() {
    const int rows = ListModel.RowCount();
    std::vector<TRowRange> ranges;
    // Rows of a list the log has left behind are no records any more.
    if (ListModel.InStep()) {
        if (View->ListHasFocus())
            ranges = View->SelectedRows();
        else if (rows > 0)
            ranges = {{0, rows - 1}};
    }
    LastTotals = SumRows(Services.Log, Costs, ListModel.Rows(), ranges);
    const TStatusTexts texts = StatusTexts(rows, LastTotals, Services.Rules.KindMoneyAffixes());
    // Panel 0 belongs to the tree selection. The totals go to the odd panels up to 9; the even
    // ones between are not written here.
    ShowStatus(1, texts.Rows);
    ShowStatus(3, texts.Phone);
    ShowStatus(5, texts.Ras);
    ShowStatus(7, texts.Tx);
    ShowStatus(9, texts.Rx);
    View->StatusBarResize();
}

// ---- the commands

void TLogBrowser::MnuSelectAllClick() {
    if (ListModel.RowCount() == 0) return;
    // Selecting everything may send selection events; they are ignored, and one request follows
    // below.
    ListFilling = true;
    View->SelectAllRows();
    ListFilling = false;
    Jobs.TotalsRequested = true;
}

void TLogBrowser::MnuDeleteClick() {
    // Run now instead of at the next timeout, so that records appended meanwhile are taken in
    // before the rows are judged.
    FollowLog();
    // Rows that no longer stand for the records they showed are never deleted:
    // the list is filled anew and the user sees what there is.
    if (!ListModel.InStep()) {
        FillList();
        return;
    }
    const int rows = ListModel.RowCount();
    std::vector<TRowRange> ranges;
    // The same choice as in UpdateTotals, so the command covers the rows that the totals describe:
    // the selection while the list has the focus, else the whole list.
    if (View->ListHasFocus())
        ranges = NormalRanges(View->SelectedRows(), rows);
    else if (rows > 0)
        ranges = {{0, rows - 1}};
    const int count = RowsIn(ranges);
    if (count == 0) return;
    const QString caption = Message("MsgDeleteCaption");
    if (ShowMessageBox(View->BoxOwner(), caption, FormatCount(Message("MsgDeletePrompt"), count),
                       MbYesNo | MbIconQuestion) != IdYes)
        return;

    std::vector<int> indexes;
    indexes.reserve(size_t(count));
    for (const TRowRange& r : ranges)
        for (int row = r.First; row <= r.Last; ++row) indexes.push_back(ListModel.LogIndex(row));
    // The rows come in the order of the list's sort; the indexes are handed on in ascending log
    // order.
    std::sort(indexes.begin(), indexes.end());
    TZuLog& log = Services.Log;
    // The cost cache is told twice: before, while the indexes still name the records, and again
    // once they are gone.
    Costs.Removing(indexes);
    const int removed = log.RemoveAt(indexes);
    Costs.Removed();
    ListModel.RemoveLogIndexes(indexes);
    // Marks this deletion as seen, so that a FollowLog before the BuildTree below does not take it
    // for a change from elsewhere.
    SeeLog();
    // Until Save has run, the file still holds the deleted records, so the backup comes first.
    log.BackupLog();
    log.Save();
    // Told once the file holds the change; a failed save has told its own box.
    if (!log.Modified())
        ShowMessageBox(View->BoxOwner(), caption,
                       QString::number(removed) + u' ' + Message("MsgDeleteReport"),
                       MbOk | MbIconInformation);
    // Names without records leave the tree; if the selected node was one of them, the selection
    // moves to the root.
    BuildTree();
}

void TLogBrowser::MnuHelpContentsClick() {
    const QString sign = Services.LanguageSign ? Services.LanguageSign() : QString();
    const QString file = ManualIndexFile(Services.ManualFolder, sign);
    // Checked before opening, so that a missing manual gets its own message with the file's name
    // instead of a general failure.
    if (!QFileInfo(file).isFile()) {
        ShowMessageBox(View->BoxOwner(), Caption, Message("MsgNoManual") + u'\r' + file,
                       MbOk | MbIconWarning);
        return;
    }
    if (!Services.OpenUrl || !Services.OpenUrl(QUrl::fromLocalFile(file)))
        ShowMessageBox(View->BoxOwner(), Caption, Message("MsgOpenFailed") + u'\r' + file,
                       MbOk | MbIconWarning);
}

void TLogBrowser::MnuBugReportClick() {
    const QUrl url = BugReportUrl(Services.Options.MakerMail(), Services.VersionText);
    // A missing OpenUrl counts as a failure. The box then shows the address and the subject, from
    // which the mail can be written by hand.
    if (Services.OpenUrl && Services.OpenUrl(url)) return;
    const QString subject = QUrlQuery(url).queryItemValue(QStringLiteral("subject"));
    ShowMessageBox(
        View->BoxOwner(), Caption,
        Message("MsgOpenFailed") + u'\r' + Services.Options.MakerMail() + u'\r' + subject,
        MbOk | MbIconWarning);
}

// ---- the state in the settings

void TLogBrowser::LoadBrowserState() {
    // The filter is restored before the tree, because BuildTree selects a node, and that fills the
    // time presets and raises the refill from what is set here.
    TSettingsStore& store = Services.Store;
    const QString main = Section(BrowserMainSection);
    const QString filter = Section(BrowserFilterSection);
    const QString tree = Section(BrowserTreeSection);

    View->SetTreePaneWidth(
        store.ReadInteger(main, QStringLiteral("HSplit"), View->DefaultTreePaneWidth()));
    Filter.AdvShown = store.ReadBool(main, QStringLiteral("AdvFilter"), false);
    View->ShowAdvancedFilter(Filter.AdvShown, false);

    int preset = store.ReadInteger(filter, QStringLiteral("Preset"), DpCurrentMonth);
    // A number outside the presets becomes user defined, which leads to the saved dates below.
    if (preset < 0 || preset >= DatePresetCount) preset = DpUserDefined;
    Filter.Preset = preset;
    const int timePreset = store.ReadInteger(filter, QStringLiteral("AdvPreset"), 1);
    // Only an entry that exists already can be set at once. A saved 3, a price rule's period,
    // waits here until the BuildTree below reaches FillTimePresets.
    Filter.AdvPending = timePreset;
    if (timePreset >= 0 && timePreset < Filter.AdvTexts.size()) Filter.AdvPreset = timePreset;

    if (Filter.Preset != DpUserDefined) {
        StateLoading = true;
        CbPresetChange();
        CbAdvPresetChange(Filter.AdvPreset);
        StateLoading = false;
    } else if (store.OpenSection(filter, false)) {
        // Each value is read on its own; a missing one leaves its date as it stood, which after
        // construction is today.
        TDateTime first = 0, last = 0;
        if (store.ReadDateTime(filter, QStringLiteral("FirstDate"), &first))
            Filter.FirstDate = DayStart(first);
        else
            Filter.Preset = DpUserDefined;
        if (store.ReadDateTime(filter, QStringLiteral("LastDate"), &last))
            Filter.LastDate = DayStart(last);
        else
            Filter.Preset = DpUserDefined;
        // A hand-made time range comes back only with a hand-made date range.
        if (timePreset == 0) {
            double from = 0, to = 0;
            if (store.ReadDateTime(filter, QStringLiteral("FirstTime"), &from))
                Filter.FirstTime = from;
            else
                Filter.AdvPreset = 0;
            if (store.ReadDateTime(filter, QStringLiteral("LastTime"), &to))
                Filter.LastTime = to;
            else
                Filter.AdvPreset = 0;
        }
    }
    View->ShowFilter();

    const int mode = store.ReadInteger(tree, QStringLiteral("Mode"), TmByConnection);
    Mode = mode == TmByUserName ? TmByUserName : TmByConnection;
    BuildTree();
    // The index is a position in the tree, so after changes to the log it can bring back another
    // node than the one saved. When NodeAt finds none, BuildTree's selection stays.
    const TTreeNode* node = TreeModel.NodeAt(store.ReadInteger(tree, QStringLiteral("Index"), 0));
    if (node && node != Current) SelectNode(node);
}

void TLogBrowser::SaveBrowserState() {
    TSettingsStore& store = Services.Store;
    const QString main = Section(BrowserMainSection);
    const QString filter = Section(BrowserFilterSection);
    const QString tree = Section(BrowserTreeSection);
    // The counterpart of NodeAt in LoadBrowserState. No node is saved as 0, the value a load also
    // falls back on.
    const int index = Current ? TreeModel.AbsoluteIndex(Current) : 0;
    store.BeginBatch();
    // The chain stops at the first write that fails; the values after it, and the language, are
    // then not written.
    const bool written =
        store.WriteInteger(main, QStringLiteral("HSplit"), View->TreePaneWidth()) &&
        store.WriteBool(main, QStringLiteral("AdvFilter"), Filter.AdvShown) &&
        store.WriteInteger(tree, QStringLiteral("Mode"), Mode) &&
        store.WriteInteger(tree, QStringLiteral("Index"), index) &&
        store.WriteInteger(filter, QStringLiteral("Preset"), Filter.Preset) &&
        store.WriteInteger(filter, QStringLiteral("AdvPreset"), Filter.AdvPreset) &&
        store.OpenSection(filter, false) &&
        store.WriteDateTime(filter, QStringLiteral("FirstDate"), Filter.FirstDate) &&
        store.WriteDateTime(filter, QStringLiteral("LastDate"), Filter.LastDate) &&
        store.WriteDateTime(filter, QStringLiteral("FirstTime"), Filter.FirstTime) &&
        store.WriteDateTime(filter, QStringLiteral("LastTime"), Filter.LastTime);
    const QString sign = Services.LanguageSign ? Services.LanguageSign() : QString();
    if (written && !sign.isEmpty()) store.WriteText(main, QStringLiteral("Language"), sign);
    // Reached after a failed write too, so the batch opened above is closed in either case.
    store.EndBatch();
}

void TLogBrowser::LanguageChanged() {
    ListModel.SetCaptions(Services.Messages);
    TreeModel.SetRootText(Message("MsgAllRecords"));
    // Only the two fixed entries are translated; the texts of the periods come from the price
    // rules and stay.
    if (Filter.AdvTexts.size() >= FixedTimePresets) {
        Filter.AdvTexts[0] = Message("CbAdvPreset0");
        Filter.AdvTexts[1] = Message("CbAdvPreset1");
    }
    View->ShowFilter();
    ShowStatus(0, NodeText(Current));
}

}  // namespace orvane
