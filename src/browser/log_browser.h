// The log browser apart from its window: the tree, the record list, the two
// filter rows, the sort, the editing commands, the status bar's totals, the
// deferred jobs and the state kept in the settings. The window shows what this
// holds and forwards its events here, through the handlers named after them.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "browser/browser_dispatcher.h"
#include "browser/record_costs.h"
#include "browser/record_filter.h"
#include "browser/record_list_model.h"
#include "browser/record_totals.h"
#include "browser/record_tree.h"

class QUrl;

namespace orvane {

class TClock;
class TCostCalculator;
class TMessageLookup;
class TOptions;
class TPriceRules;
class TSettingsStore;
class TZuLog;

// What the browser works on; none of it is owned.
struct TBrowserServices {
    TZuLog& Log;
    TOptions& Options;
    TSettingsStore& Store;
    TPriceRules& Rules;
    TCostCalculator& Costs;
    const TMessageLookup& Messages;
    const TClock& Clock;
    std::function<void(int event)> PlaySound;
    // The sign of the current language; empty when none is current.
    std::function<QString()> LanguageSign;
    // Opens a page, a file or a mail address in the user's program for it.
    std::function<bool(const QUrl& url)> OpenUrl;
    QString ManualFolder;  // the data folder's manual/
    QString VersionText;   // as the main window's caption shows it
};

// What the browser asks of its window. Without one every call does nothing.
class TBrowserView {
  public:
    virtual ~TBrowserView() = default;
    // The list has the focus, or had it when a menu was opened.
    virtual bool ListHasFocus() const { return false; }
    virtual std::vector<TRowRange> SelectedRows() const { return {}; }
    // Replaces the list's selection; current: the first row becomes the current one.
    virtual void SelectRows(const std::vector<TRowRange>& rows, bool current) {}
    virtual void SelectAllRows() {}
    virtual std::vector<int> ColumnWidths() const { return {}; }
    virtual void SetColumnWidths(const std::vector<int>& widths) {}  // -1: to the widest cell
    // Widens each of the columns given that is too narrow for its cells in the
    // rows given, or with no rows given for its widest cell; never narrows one.
    virtual void WidenColumns(const std::vector<int>& columns, const std::vector<int>& rows) {}
    virtual void ShowTreeSelection(const TTreeNode* node) {}
    virtual void ExpandTree() {}
    virtual void ShowFilter() {}  // the filter rows show TLogBrowser::Controls()
    virtual void ShowAdvancedFilter(bool shown, bool animate) {}
    virtual void ShowStatusText(int panel, const QString& text) {}
    virtual void StatusBarResize() {}
    virtual void SetBusy(bool busy) {}  // the hourglass
    virtual int TreePaneWidth() const { return 0; }
    virtual void SetTreePaneWidth(int width) {}
    virtual int DefaultTreePaneWidth() const { return 0; }
    virtual void HideApplication() {}
    virtual QObject* BoxOwner() { return nullptr; }
};

// The two filter rows as they stand: the dates and times live here alone.
struct TFilterControls {
    TDateTime FirstDate = 0;             // DEdFirst, whole days; 0 for an empty date
    TDateTime LastDate = 0;              // DEdLast
    int Preset = DpUserDefined;          // CbPreset
    bool Exclude = false;                // CbExclude
    double FirstTime = DesignFirstTime;  // TPicFirst
    double LastTime = DesignLastTime;    // TPicLast
    // CbAdvPreset: "User defined", "Full day", then the price rules' periods.
    QStringList AdvTexts;
    QList<TTimePreset> AdvPeriods;  // the entries from FixedTimePresets on
    int AdvPreset = 1;
    int AdvPending = 0;       // a saved time preset waiting for its entry
    bool AdvExclude = false;  // CbAdvExclude
    bool AdvShown = false;    // SbAdvFilter down
};

// Sections and values of the browser's state in the settings.
inline constexpr char BrowserMainSection[] = "Main";
inline constexpr char BrowserFilterSection[] = "Main/Filter";
inline constexpr char BrowserTreeSection[] = "Main/Tree";

// "%d" of a message replaced by the count, "%%" by "%".
QString FormatCount(const QString& format, int count);
// index.html in the manual folder, or in its subfolder of the language's sign
// when that folder exists.
QString ManualIndexFile(const QString& manualFolder, const QString& sign);
// mailto: the maker with the subject "Orvane <version> Bug Report".
QUrl BugReportUrl(const QString& mail, const QString& versionText);

class TLogBrowser : public QObject {
    Q_OBJECT
  public:
    explicit TLogBrowser(const TBrowserServices& services, QObject* parent = nullptr);
    ~TLogBrowser() override;

    void SetView(TBrowserView* view);

    TRecordTreeModel& Tree() { return TreeModel; }
    TRecordListModel& List() { return ListModel; }
    TBrowserDispatcher& Dispatcher() { return Jobs; }
    TRecordCostCache& CostCache() { return Costs; }
    const TFilterControls& Controls() const { return Filter; }
    int TreeMode() const { return Mode; }
    const TTreeNode* CurrentNode() const { return Current; }
    // The names of the selected node; both empty for the root or no node.
    const QString& SelUserName() const { return SelUser; }
    const QString& SelConnName() const { return SelConn; }
    // The list's filter as the rows stand now: the node's names and both rows.
    TRecordFilter CurrentFilter() const;
    const TRecordTotals& Totals() const { return LastTotals; }
    QString StatusText(int panel) const;

    bool TreeBuilding = false;
    bool ListFilling = false;
    bool FilterChanging = false;
    bool StateLoading = false;

    // The tree.
    void BuildTree();
    void CbTreeModeChange(int mode);
    // The selection handler; also what the window calls when the user selects.
    void TreeChange(const TTreeNode* node);
    void SelectNode(const TTreeNode* node);
    // The list.
    void FillList();
    // Re-reads the log file (unless memory holds what the file lacks), then BuildTree.
    void ReloadLog();
    // Records appended since the browser last looked become nodes (new names
    // only) and rows (those that pass, where the sort puts them); any other
    // change of the log rebuilds the tree, which refills the list.
    void FollowLog();

    // The filter rows.
    void SetPreset(int index);  // CbPreset's entry chosen
    void CbPresetChange();
    void DEdFirstChange(TDateTime date);
    void DEdLastChange(TDateTime date);
    void TPicFirstChange(double time);
    void TPicLastChange(double time);
    void CbAdvPresetChange(int index);
    void CbExcludeClick(bool checked);
    void CbAdvExcludeClick(bool checked);
    void SbUpdateListClick();
    void SbAdvFilterClick(bool down);
    void FillTimePresets();

    // Sorting.
    void ListColumnClick(int column);
    // The user sized a column by hand: it keeps that width until the user
    // changes it, by position like every kept width.
    void ListColumnResized(int column);

    // Focus and selection.
    void ListChange();
    void TreeEnter();
    void ListEnter();

    // The status bar.
    void UpdateTotals();

    // The commands.
    void MnuSelectAllClick();
    void MnuDeleteClick();
    void MnuRefreshClick() { ReloadLog(); }
    void MnuHelpContentsClick();
    void MnuBugReportClick();
    void PlayClick();

    // The program's tick.
    void LoadBrowserState();
    void SaveBrowserState();
    void StartDispatcher() { Jobs.Start(); }
    void MoveDateFilterToNewDay() { CbPresetChange(); }
    // The texts that come from the messages, after a language switch.
    void LanguageChanged();

  private:
    void SeeLog();
    bool LogInStep() const;
    // The columns that follow their records' widths: all but the hand-sized.
    std::vector<int> FittedColumns() const;
    void ShowStatus(int panel, const QString& text);
    QString NodeText(const TTreeNode* node) const;
    QString Message(const char* key) const;

    TBrowserServices Services;
    TBrowserView NoView;
    TBrowserView* View = &NoView;
    TRecordTreeModel TreeModel;
    TRecordListModel ListModel;
    TRecordCostCache Costs;
    TBrowserDispatcher Jobs;
    TFilterControls Filter;
    int Mode = TmByConnection;
    const TTreeNode* Current = nullptr;
    QString SelUser;
    QString SelConn;
    TRecordTotals LastTotals;
    std::array<QString, StatusPanelCount> Panels;
    quint64 Changes = 0;
    quint64 Appends = 0;
    int SeenCount = 0;
    std::vector<bool> HandSized;  // by column position
};

}  // namespace orvane
