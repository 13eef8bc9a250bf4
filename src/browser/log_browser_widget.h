// The log browser as the main window shows it: the grouping box and the tree
// on the left, the two filter rows and the record list on the right, the
// status bar below, the "&Edit" and "&?" menus and the "Re&fresh" entry. It
// shows what TLogBrowser holds and hands every event to it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "browser/log_browser.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QTableView;
class QTimeEdit;
class QTimer;
class QToolButton;
class QTreeView;

namespace orvane {

class TStatusPanels;

class TLogBrowserWidget : public QWidget, public TBrowserView {
    Q_OBJECT
  public:
    // Becomes the window's central widget and fills its status bar.
    TLogBrowserWidget(const TBrowserServices& services, QMainWindow* window);
    ~TLogBrowserWidget() override;

    TLogBrowser& Browser() { return *Logic; }

    // The menus: "Re&fresh" before the entry given in the log menu, "&Edit"
    // before the menu given, "&?" at the end of the bar.
    void AddMenus(QMenuBar* bar, QMenu* logMenu, QAction* beforeEntry, QMenu* beforeMenu);
    // After the window was translated: the texts from the messages and the
    // accessible names that follow the captions and hints.
    void LanguageChanged();

    // The advanced row's height steps are over.
    bool AdvancedRowSettled() const;

    QComboBox* CbTreeMode = nullptr;
    QTreeView* Tree = nullptr;
    QTableView* List = nullptr;
    QSplitter* HSplit = nullptr;
    QWidget* PanFilter = nullptr;
    QWidget* PanAdvFilter = nullptr;
    QDateEdit* DEdFirst = nullptr;
    QDateEdit* DEdLast = nullptr;
    QLabel* LblDateSep = nullptr;
    QComboBox* CbPreset = nullptr;
    QCheckBox* CbExclude = nullptr;
    QToolButton* SbUpdateList = nullptr;
    QToolButton* SbAdvFilter = nullptr;
    QTimeEdit* TPicFirst = nullptr;
    QTimeEdit* TPicLast = nullptr;
    QComboBox* CbAdvPreset = nullptr;
    QCheckBox* CbAdvExclude = nullptr;
    TStatusPanels* StatusPanels = nullptr;
    QMenu* MnuEdit = nullptr;
    QMenu* MnuHelp = nullptr;
    QAction* MnuSelectAll = nullptr;
    QAction* MnuDelete = nullptr;
    QAction* MnuRefresh = nullptr;
    QAction* MnuHelpContents = nullptr;
    QAction* MnuBugReport = nullptr;

    // TBrowserView
    bool ListHasFocus() const override;
    std::vector<TRowRange> SelectedRows() const override;
    void SelectRows(const std::vector<TRowRange>& rows, bool current) override;
    void SelectAllRows() override;
    std::vector<int> ColumnWidths() const override;
    void SetColumnWidths(const std::vector<int>& widths) override;
    void WidenColumns(const std::vector<int>& columns, const std::vector<int>& rows) override;
    void ShowTreeSelection(const TTreeNode* node) override;
    void ExpandTree() override;
    void ShowFilter() override;
    void ShowAdvancedFilter(bool shown, bool animate) override;
    void ShowStatusText(int panel, const QString& text) override;
    void StatusBarResize() override;
    void SetBusy(bool busy) override;
    int TreePaneWidth() const override;
    void SetTreePaneWidth(int width) override;
    int DefaultTreePaneWidth() const override;
    QObject* BoxOwner() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateTreePane();
    QWidget* CreateListPane();
    void ConnectControls();
    void DecorateCalendar(QDateEdit* edit);
    void TreeSelectionChanged();
    void FocusChanged(QWidget* old, QWidget* now);
    void StepAdvancedRow();
    int AdvancedRowHeight() const;
    void UpdateAccessibleTexts();

    QMainWindow* Window;
    const TMessageLookup& Messages;
    std::unique_ptr<TLogBrowser> Logic;
    QPointer<QWidget> LastFocus;
    bool Showing = false;        // the controls are being set from the browser's state
    bool SizingColumns = false;  // the columns' widths are being set, not by the user
    int BusyDepth = 0;
    QTimer* AdvTimer = nullptr;
    int AdvHeight = 0;
    bool AdvUnfolding = false;
    int WantedTreeWidth = -1;
};

}  // namespace orvane
