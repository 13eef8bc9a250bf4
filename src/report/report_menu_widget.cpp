/*
 * Connects the menu entries for report, export and import to the code that does the work, and
 * answers import requests from another process through the single-instance object. A click gathers
 * the list's rows or a file name, calls the save, export or import function and shows the outcome
 * in a box. Export and import share one remembered file name. Requests from outside take the quiet
 * import instead, and an import that was run, by either way, ends with the browser's tree being
 * rebuilt.
 */
#include "report/report_menu_widget.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "app/orvane_core.h"
#include "browser/log_browser_widget.h"
#include "report/log_exchange.h"
#include "report/report_file.h"
#include "report/report_writer.h"
#include "util/clock.h"
#include "util/message_box.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

const QString Caption = QStringLiteral("Orvane");

// The proposed name is split: its folder opens the dialog, its last part fills the name field.
// Cancelling gives an empty string, which the callers take as "do nothing".
QString ShowFileDialog(QWidget* parent, const TReportMenuWidget::TFileDialogRequest& request) {
    const QFileInfo proposed(request.FileName);
    QFileDialog dialog(parent, request.Title, proposed.absolutePath());
    dialog.setObjectName(request.ObjectName);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving asks before it overwrites; opening takes only a file that exists.
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.Filters);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

// Brings its own separator, so a caller can append the result to its text without checking whether
// there is a reason.
QString Reason(const TFileError& error) {
    return error.Reason.isEmpty() ? QString() : u'\r' + error.Reason;
}

}  // namespace

// Core and Browser are kept as references and must outlive this object. LogOpen stays false until
// the event loop's first tick, and imports from outside are turned down until then.
TReportMenuWidget::TReportMenuWidget(TOrvaneCore& core, TLogBrowserWidget& browser, QWidget* window)
    : QObject(window),
      Core(core),
      Browser(browser),
      Window(window),
      ExchangeFile(core.HomeFolderPath() + QStringLiteral("/export.txt")) {
    setObjectName(QStringLiteral("ReportMenus"));
    // The first tick opens the log.
    connect(&core.Loop(), &TPollLoop::FirstTickDone, this, [this] { LogOpen = true; });
}

// The handlers given in ServeImports() capture this object, so the import handler is cleared
// before it goes. Instance is a QPointer and reads as null when the instance was destroyed first.
TReportMenuWidget::~TReportMenuWidget() {
    if (Instance) Instance->SetImportHandler({});
}

// The actions belong to Window, not to this object; the connections end by themselves when either
// side is destroyed. Call it once, as a second call would create a second set of actions and
// overwrite the pointers.
void TReportMenuWidget::AddMenus(QMenu* logMenu, QAction* beforeEntry) {
    MnuReport = new QAction(QStringLiteral("&Report..."), Window);
    MnuReport->setObjectName(QStringLiteral("MnuReport"));
    MnuReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    MnuExport = new QAction(QStringLiteral("&Export..."), Window);
    MnuExport->setObjectName(QStringLiteral("MnuExport"));
    MnuImport = new QAction(QStringLiteral("&Import..."), Window);
    MnuImport->setObjectName(QStringLiteral("MnuImport"));
    logMenu->insertActions(beforeEntry, {MnuReport, MnuExport, MnuImport});
    logMenu->insertSeparator(beforeEntry);
    connect(MnuReport, &QAction::triggered, this, &TReportMenuWidget::MnuReportClick);
    connect(MnuExport, &QAction::triggered, this, &TReportMenuWidget::MnuExportClick);
    connect(MnuImport, &QAction::triggered, this, &TReportMenuWidget::MnuImportClick);
}

QString TReportMenuWidget::Message(const char* key) const {
    return Core.Messages().Message(QLatin1String(key));
}

QString TReportMenuWidget::ReportFileName() const {
    return Core.HomeFolderPath() + u'/' + QLatin1String(ReportHtmlName);
}

// Returns a copy, so what a caller holds does not change when the list is filled again. The values
// are log indexes, though, and stay right only as long as no records are removed from or inserted
// into the log.
std::vector<uint32_t> TReportMenuWidget::ListRows() {
    TLogBrowser& browser = Browser.Browser();
    // Rows must stand for the records they show.
    browser.FollowLog();
    if (!browser.List().InStep()) browser.FillList();
    return browser.List().Rows();
}

// Asks for the exchange file, starting from the last one chosen. The object name tells the two
// dialogs apart, and a ChooseFile function, when set, answers in place of the real dialog.
QString TReportMenuWidget::Choose(const char* objectName, const QString& title, bool save) {
    const TFileDialogRequest request{
        QLatin1String(objectName),
        title,
        ExchangeFile,
        {Message("MsgTextFiles") + QStringLiteral(" (*.txt)"),
         Message("MsgAllFiles") + QStringLiteral(" (*)")},
        QStringLiteral("txt"),
        save,
    };
    return ChooseFile ? ChooseFile(request) : ShowFileDialog(Window, request);
}

// Reports the rows the list shows whatever is selected, unlike the export, which may narrow them
// to the selection.
void TReportMenuWidget::MnuReportClick() {
    TLogBrowser& browser = Browser.Browser();
    const std::vector<uint32_t> rows = ListRows();
    TReportWriter writer(Core.Messages(), Core.PriceRules().KindMoneyAffixes(),
                         browser.CostCache());
    writer.Columns = TReportColumns::FromOptions(Core.Options());
    writer.Css2Browser = Core.Options().CSS2Browser();
    // The filter is merely printed at the top of the report. It picks no records here, since the
    // rows come from the list as it stands.
    const TRecordFilter shown = browser.CurrentFilter();
    const TReportFilter filter{browser.SelUserName(), browser.SelConnName(), shown.FirstDate,
                               shown.LastDate,        shown.FirstTime,       shown.LastTime};
    const QString file = ReportFileName();
    TFileError error;
    // On failure the handler ends here, so the browser is not opened on a report left from an
    // earlier run.
    if (!SaveReport(file, writer, Core.Log(), rows, filter, &error)) {
        ShowMessageBox(Window, Caption, Message("MsgWriteFailed") + u'\r' + file + Reason(error),
                       MbOk | MbIconError);
        return;
    }
    // Whether the browser opens maximised is the desktop's to decide.
    const QUrl url = QUrl::fromLocalFile(file);
    const bool opened = OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        ShowMessageBox(Window, Caption, Message("MsgOpenFailed") + u'\r' + file,
                       MbOk | MbIconWarning);
}

void TReportMenuWidget::MnuExportClick() {
    const QString caption = Message("MsgExportCaption");
    // The focus as it was when the command was given, not what the dialog did to it.
    const bool listFocused = Browser.ListHasFocus();
    const QString chosen = Choose("DlgSave", caption, true);
    if (chosen.isEmpty()) return;
    // Remembered before the export runs, so the next dialog proposes this name even if writing
    // fails. A cancelled dialog leaves the old name.
    ExchangeFile = chosen;
    // The selection is given as positions in the list, and RowsConcerned() turns them into log
    // indexes by way of the rows passed first.
    const std::vector<uint32_t> rows =
        RowsConcerned(ListRows(), listFocused, Browser.SelectedRows());
    const TExportResult result = ExportRecords(Core.Log(), rows, chosen, Core.Clock().Now());
    if (!result.Ok) {
        ShowMessageBox(Window, caption,
                       Message("MsgWriteFailed") + u'\r' + chosen + Reason(result.Error),
                       MbOk | MbIconError);
        return;
    }
    ShowMessageBox(
        Window, caption,
        QString::number(result.Count) + u' ' + Message("MsgExportReport") + u'\r' + chosen,
        MbOk | MbIconInformation);
}

void TReportMenuWidget::MnuImportClick() {
    const QString caption = Message("MsgImportCaption");
    const QString chosen = Choose("DlgOpen", caption, false);
    if (chosen.isEmpty()) return;
    ExchangeFile = chosen;
    const TImportResult result = ImportRecords(Core.Log(), chosen);
    // Told once the file holds the records; a failed save has told its own box.
    if (result.Refused)
        ShowMessageBox(Window, caption, Message("MsgImportRefused"), MbOk | MbIconWarning);
    else if (result.Saved)
        ShowMessageBox(
            Window, caption,
            QString::number(result.Count) + u' ' + Message("MsgImportReport") + u'\r' + chosen,
            MbOk | MbIconInformation);
    // Runs after a refused or undone import as well, not just after a saved one.
    Browser.Browser().BuildTree();
}

// Hands over two functions, one that runs an import and one that tells whether an import may run
// now, with the name of the log file. The pointer is kept for the destructor, which withdraws the
// import function.
void TReportMenuWidget::ServeImports(TSingleInstance& instance) {
    Instance = &instance;
    instance.SetImportHandler([this](const QString& name) { return ImportQuietly(name); },
                              [this] { return CanImportNow(); }, Core.Log().FileName());
}

bool TReportMenuWidget::CanImportNow() const {
    // Under a dialog, a box or a menu the code that opened it still runs below:
    // the log must not change under its feet.
    return LogOpen && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

// Ok follows Saved alone. Problem may hold text even when Ok is true, because boxes raised during
// a successful save are collected too; a refused import gives Ok false, Count 0 and the refusal
// text.
TSingleInstance::TImportAnswer TReportMenuWidget::ImportQuietly(const QString& fileName) {
    const TQuietImport quiet = ImportRecordsQuietly(Core.Log(), fileName);
    Browser.Browser().BuildTree();
    TSingleInstance::TImportAnswer answer;
    answer.Ok = quiet.Result.Saved;
    answer.Count = quiet.Result.Count;
    answer.Problem = quiet.Problem;
    return answer;
}

}  // namespace orvane
