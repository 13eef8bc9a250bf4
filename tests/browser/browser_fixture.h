// A browser on plain objects: a log in a temporary folder, the options, a
// settings file of its own, price rules, a hand-moved clock, fixed message
// texts, and a window stand-in that records what it was asked to show.
#pragma once

#include <QUrl>
#include <memory>
#include <vector>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "browser/log_browser.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/message_lookup.h"

namespace orvane::test {

// What the browser asked of its window.
class TFakeView : public TBrowserView {
  public:
    // Settable from a test, since the totals count the selected rows when the list has the focus
    // and the whole list otherwise.
    bool ListHasFocus() const override { return ListFocused; }
    std::vector<TRowRange> SelectedRows() const override { return Selected; }
    void SelectRows(const std::vector<TRowRange>& rows, bool) override { Selected = rows; }
    // Three rows give the range 0 to 2. An empty list, or a view whose RowCount is not set yet,
    // gives 0 to -1, a range without rows.
    void SelectAllRows() override { Selected = {{0, RowCount ? RowCount() - 1 : -1}}; }
    std::vector<int> ColumnWidths() const override { return Widths; }
    void SetColumnWidths(const std::vector<int>& widths) override { Widths = widths; }
    // Only records the call. Widths stays as it was, so a test can tell a request to widen from a
    // width set through SetColumnWidths.
    void WidenColumns(const std::vector<int>& columns, const std::vector<int>& rows) override {
        Widened.push_back({columns, rows});
    }
    int TreePaneWidth() const override { return TreeWidth; }
    void SetTreePaneWidth(int width) override { TreeWidth = width; }
    int DefaultTreePaneWidth() const override { return 180; }
    void ShowAdvancedFilter(bool shown, bool) override { AdvShown = shown; }

    bool ListFocused = false;
    std::vector<TRowRange> Selected;
    std::vector<int> Widths;
    struct TWidening {
        std::vector<int> Columns, Rows;
    };
    std::vector<TWidening> Widened;
    int TreeWidth = 0;
    bool AdvShown = false;
    // Empty in a fresh view. TBrowserFixture::Make fills it, so a test that assigns a new
    // TFakeView must call Make before SelectAllRows can count rows.
    std::function<int()> RowCount;
};

// Tests compare captions and boxes with these texts literally. The %d of the prompt is replaced by
// the number of rows concerned; the report text has no %d and is shown after the number, as in "2
// record(s) deleted."
inline TMessageTable BrowserMessages() {
    return TMessageTable(
        {{QStringLiteral("MsgAllRecords"), QStringLiteral("All records")},
         {QStringLiteral("MsgNoRecords"), QStringLiteral("No records")},
         {QStringLiteral("LvUserName"), QStringLiteral("User")},
         {QStringLiteral("LvConnName"), QStringLiteral("Connection")},
         {QStringLiteral("LvConnStart"), QStringLiteral("Start")},
         {QStringLiteral("LvPhoneDuration"), QStringLiteral("Line")},
         {QStringLiteral("LvRasDuration"), QStringLiteral("Ras")},
         {QStringLiteral("LvTxBytes"), QStringLiteral("Sent")},
         {QStringLiteral("LvRxBytes"), QStringLiteral("Received")},
         {QStringLiteral("LvDevType"), QStringLiteral("Type")},
         {QStringLiteral("LvDevName"), QStringLiteral("Device")},
         {QStringLiteral("CbAdvPreset0"), QStringLiteral("User defined")},
         {QStringLiteral("CbAdvPreset1"), QStringLiteral("Full day")},
         {QStringLiteral("MsgDeletePrompt"), QStringLiteral("Delete %d record(s)?")},
         {QStringLiteral("MsgDeleteCaption"), QStringLiteral("Delete records")},
         {QStringLiteral("MsgDeleteReport"), QStringLiteral("record(s) deleted.")},
         {QStringLiteral("MsgNoManual"), QStringLiteral("No manual:")},
         {QStringLiteral("MsgOpenFailed"), QStringLiteral("Cannot open:")}});
}

// Members are initialised in the order they are declared, not in the order of the constructor's
// list: Log needs Clock, Folder and Options, and Costs needs Rules and Log. Keep the declarations
// in that order when adding one.
struct TBrowserFixture {
    // Wednesday 13 March 2024, noon; logFolder: where the log lives (a fresh
    // temporary folder when empty).
    explicit TBrowserFixture(TDateTime now = EncodeDateTime(2024, 3, 13, 12, 0, 0),
                             const QString& logFolder = QString(),
                             const QString& settingsFile = QString())
        : Clock(now),
          Folder(logFolder.isEmpty() ? NewTempDir(QStringLiteral("browser")) : logFolder),
          Store(settingsFile.isEmpty()
                    ? NewTempDir(QStringLiteral("settings")) + QStringLiteral("/Orvane.conf")
                    : settingsFile),
          Log(Folder + QStringLiteral("/orvane.txt"), Clock, &Options),
          Costs(Rules, &Log),
          Messages(BrowserMessages()) {
        // Runs in the body, when View, ManualFolder and the other members with default values
        // exist already.
        Make();
    }

    void Make() {
        // The old browser goes before the new one is built; a plain assignment would have both
        // alive for a moment. Log, Store, Options and View stay, so calling Make again acts as a
        // restart of the program on the same data.
        Browser.reset();
        Browser = std::make_unique<TLogBrowser>(TBrowserServices{
            Log, Options, Store, Rules, Costs, Messages, Clock,
            [this](int event) { Sounds.push_back(event); }, [this] { return Sign; },
            [this](const QUrl& url) {
                // The address is recorded even when OpenWorks is false, so a test can check what a
                // failed opening was asked for.
                Opened.append(url);
                return OpenWorks;
            },
            ManualFolder, QStringLiteral("1.2.3")});
        // Looks the browser up at each call, so it counts the rows of the one that is current.
        View.RowCount = [this] { return Browser->List().RowCount(); };
        Browser->SetView(&View);
    }

    TLogRecord* Add(const QString& user, const QString& conn, TDateTime start, int32_t phone = 60,
                    int32_t ras = 50, qint64 tx = 1000, qint64 rx = 2000,
                    const QString& devName = QStringLiteral("ttyS0")) {
        // Nothing here tells the browser of the new record; a test calls FollowLog or Dispatch to
        // bring the list up to date.
        auto record = NewRecord(user, conn, start, phone, ras, tx, rx, devName);
        TLogRecord* raw = record.get();
        Log.Add(std::move(record));
        return raw;
    }

    // The dispatcher's run, as its timer would make it.
    void Dispatch() { Browser->Dispatcher().Run(); }

    // The names of the list's rows (user, connection), top to bottom.
    std::vector<QString> Rows(int kind = 0) const {
        std::vector<QString> out;
        // Record gives null for a row once the log has changed in a way that needs a refill, so
        // call this only after Dispatch or FollowLog has brought the list back in step.
        TRecordListModel& list = Browser->List();
        for (int row = 0; row < list.RowCount(); ++row)
            out.push_back(CellText(*list.Record(row), kind));
        return out;
    }

    // Null when the tree has no such node. The pointer belongs to the current browser's tree, so
    // look it up again after Make.
    const TTreeNode* Node(const QString& user, const QString& conn) const {
        return Browser->Tree().FindTreeNode(nullptr, user, conn);
    }

    TManualClock Clock;
    QString Folder;
    TOptions Options;
    TSettingsStore Store;
    TZuLog Log;
    TPriceRules Rules;
    TCostCalculator Costs;
    TMessageTable Messages;
    TFakeView View;
    std::vector<int> Sounds;
    QList<QUrl> Opened;
    bool OpenWorks = true;
    QString Sign;
    QString ManualFolder = NewTempDir(QStringLiteral("manual"));
    // Declared last and so destroyed first: its callbacks capture the fixture and it was given the
    // address of View, which must both outlive it.
    std::unique_ptr<TLogBrowser> Browser;
};

}  // namespace orvane::test
