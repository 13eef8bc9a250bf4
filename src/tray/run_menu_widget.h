// The run menu on screen: a QMenu built from runmenu.ini, which the tray icon
// carries as its context menu and the info panel opens at the cursor.
#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tray/run_menu.h"

class QAction;
class QMenu;
class QWidget;

namespace orvane {

class TLauncher;

class TRunMenuWidget : public QObject {
    Q_OBJECT
  public:
    // The menu is parented to the window, so it goes with it.
    explicit TRunMenuWidget(QWidget* window);
    ~TRunMenuWidget() override;

    QMenu* Menu() const { return RunMenu; }

    // The files a build reads anew: the first of them that exists. Also read
    // when a program entry is chosen, so an edited program starts at once.
    void SetFileNames(const QStringList& fileNames) { FileNames = fileNames; }
    void SetFileName(const QString& fileName) { FileNames = QStringList{fileName}; }
    // What the captions and the macros need.
    void SetContext(const TRunMenuContext& context) { Context = context; }
    // Not owned; the system's when none is given.
    void SetLauncher(TLauncher* launcher) { Launcher = launcher; }

    // What a built-in command does. An entry whose command has nothing to do
    // yet is disabled; setting it enables its entries at once.
    void SetCommand(TRunCommand command, std::function<void()> action);

    // BuildRunMenu: every entry removed, then the file read anew.
    void Build();
    bool Built() const { return WasBuilt; }
    // The first "@Disconnect" entry, depth first; none when the file has none.
    QAction* DisconnectItem() const { return Disconnect; }
    // The polling tick's: enabled while connections are tracked. Kept for the
    // next build too.
    void EnableDisconnectItem(bool enabled);

    // Opens the menu with its right edge at the point (global coordinates), as
    // Orvane does where it opens the menu itself: any mouse grab ends first.
    void PopupAt(const QPoint& rightEdge);

  signals:
    // The menu is about to open at a point: a drag in progress is to end.
    void PopupOpening();

  private:
    void Clear();
    void AddEntries(QMenu* menu, const std::vector<TRunMenuEntry>& entries);
    void RunMenuClick(const QString& command);
    void RunProgramSection(const QString& section);
    void ApplyCommandStates(QMenu* menu);
    bool CommandAvailable(const QString& command) const;

    QMenu* RunMenu;
    QString FileToRead() const;

    QStringList FileNames;
    TRunMenuContext Context;
    TLauncher* Launcher = nullptr;
    std::unique_ptr<TLauncher> SystemLauncher;
    QHash<int, std::function<void()>> Commands;  // by TRunCommand
    QPointer<QAction> Disconnect;
    bool DisconnectEnabled = false;
    bool WasBuilt = false;
};

}  // namespace orvane
