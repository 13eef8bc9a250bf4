// The report, the export and the import in the main window's "&Log" menu:
// "&Report..." (Ctrl+R), "&Export..." and "&Import...", with their file
// dialogs and boxes; and the imports orvanectl hands to the running instance.
// The work itself is done by the report writer and the log exchange.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/single_instance.h"

class QAction;
class QMenu;
class QUrl;
class QWidget;

namespace orvane {

class TLogBrowserWidget;
class TOrvaneCore;

class TReportMenuWidget : public QObject {
    Q_OBJECT
  public:
    TReportMenuWidget(TOrvaneCore& core, TLogBrowserWidget& browser, QWidget* window);
    ~TReportMenuWidget() override;

    // The three entries before the entry given, a separator after them.
    void AddMenus(QMenu* logMenu, QAction* beforeEntry);

    QAction* MnuReport = nullptr;
    QAction* MnuExport = nullptr;
    QAction* MnuImport = nullptr;

    void MnuReportClick();
    void MnuExportClick();
    void MnuImportClick();

    // report.htm in the home folder.
    QString ReportFileName() const;
    // The exchange file for the run: export.txt in the home folder until a
    // dialog chose another; both dialogs start from it.
    const QString& ExchangeFileName() const { return ExchangeFile; }

    // orvanectl's imports, while this lives: run at once when nothing is
    // under way, without a box.
    void ServeImports(TSingleInstance& instance);
    // The log is open and no dialog, box or menu is up.
    bool CanImportNow() const;
    TSingleInstance::TImportAnswer ImportQuietly(const QString& fileName);

    // What a file dialog is asked; tests answer it in ChooseFile.
    struct TFileDialogRequest {
        QString ObjectName;  // DlgSave, DlgOpen
        QString Title;
        QString FileName;  // proposed, with its folder
        QStringList Filters;
        QString DefaultSuffix;
        bool Save = false;
    };
    // The name chosen, empty when cancelled; the file dialog when not set.
    std::function<QString(const TFileDialogRequest&)> ChooseFile;
    // Opens the report in the desktop's browser.
    std::function<bool(const QUrl& url)> OpenUrl;

  private:
    QString Message(const char* key) const;
    QString Choose(const char* objectName, const QString& title, bool save);
    // The list's rows in order, the list brought up to date with the log first.
    std::vector<uint32_t> ListRows();

    TOrvaneCore& Core;
    TLogBrowserWidget& Browser;
    QWidget* Window;
    QString ExchangeFile;
    bool LogOpen = false;
    QPointer<TSingleInstance> Instance;
};

}  // namespace orvane
