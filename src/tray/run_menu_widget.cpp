/*
 * Builds a menu from the parsed run menu file and carries out the commands of its entries. A build
 * clears the menu, reads the file, adds actions that carry their command as a property, finds the
 * disconnect entry and then sets the enabled states. A chosen entry is sorted by the kind of its
 * command: built-in ones call handlers kept in a table, while a program section is looked up in a
 * fresh read of the file and launched. The handlers and the disconnect state outlive a build, so
 * they may be set before or after it.
 */
#include "tray/run_menu_widget.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include "platform/diagnostic_log.h"
#include "tray/run_launch.h"
#include "tray/run_menu_icons.h"
#include "tray/run_menu_ini.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

// Where an entry keeps its command.
const char* const CommandProperty = "RunMenuCommand";

}  // namespace

TRunMenuWidget::TRunMenuWidget(QWidget* window)
    : QObject(window), RunMenu(new QMenu(window)), SystemLauncher(new TSystemLauncher) {
    RunMenu->setObjectName(QStringLiteral("MainPopup"));
}

// Defined here because the header only forward-declares TLauncher, and the unique_ptr needs the
// complete type to delete it.
TRunMenuWidget::~TRunMenuWidget() = default;

void TRunMenuWidget::SetCommand(TRunCommand command, std::function<void()> action) {
    // A later handler for the same command replaces the earlier one.
    Commands.insert(int(command), std::move(action));
    ApplyCommandStates(RunMenu);
}

void TRunMenuWidget::Clear() {
    Disconnect = nullptr;
    // Submenus first: they are children of the menu, not owned by their actions.
    const QList<QMenu*> submenus = RunMenu->findChildren<QMenu*>();
    RunMenu->clear();
    // Nested submenus also have RunMenu as their direct parent, so deleting one does not delete
    // another that is still in the list.
    qDeleteAll(submenus);
}

QString TRunMenuWidget::FileToRead() const {
    for (const QString& name : FileNames)
        if (QFileInfo::exists(name)) return name;
    // With no file present the first name is still returned, or an empty string when no names were
    // set.
    return FileNames.value(0);
}

void TRunMenuWidget::Build() {
    Clear();
    WasBuilt = true;
    TTextFileError error;
    const TRunMenuIni ini = TRunMenuIni::ReadFile(FileToRead(), &error);
    // A missing file goes unlogged. After any other failure the lines read before it still make
    // the menu.
    if (error && error.Kind != TTextFileError::Missing)
        WriteDiagnosticLine(QStringLiteral("Run menu: ") + error.Text());
    TRunMenuContext context = Context;
    if (!context.LanguageText) context.LanguageText = [](const QString&) { return MissingText; };
    const std::vector<TRunMenuEntry> entries = ReadRunMenu(ini, context);
    AddEntries(RunMenu, entries);

    // Each number is a position among the actions of one level. AddEntries makes exactly one
    // action per entry, separators included, so positions in the entries and in the menu agree:
    // {2, 0} is the first entry of the submenu in third place.
    const std::vector<int> path = FindDisconnectEntry(entries);
    if (!path.empty()) {
        QMenu* menu = RunMenu;
        for (size_t i = 0; i < path.size(); ++i) {
            QAction* action = menu->actions().value(path[i]);
            if (!action) break;
            if (i + 1 == path.size())
                Disconnect = action;
            else
                menu = action->menu();
            if (!menu) break;
        }
    }
    // Must come after the search above, because the disconnect entry is recognised by comparing
    // with Disconnect.
    ApplyCommandStates(RunMenu);
}

void TRunMenuWidget::AddEntries(QMenu* menu, const std::vector<TRunMenuEntry>& entries) {
    for (const TRunMenuEntry& entry : entries) {
        if (entry.Kind == TRunMenuEntry::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action;
        if (entry.Kind == TRunMenuEntry::Submenu) {
            auto* submenu = new QMenu(entry.Caption, RunMenu);
            AddEntries(submenu, entry.Entries);
            action = menu->addMenu(submenu);
        } else {
            action = menu->addAction(entry.Caption);
            action->setProperty(CommandProperty, entry.Command);
            // The entries are gone once Build returns, so the click handler holds its own copy of
            // the command.
            const QString command = entry.Command;
            connect(action, &QAction::triggered, this, [this, command] { RunMenuClick(command); });
        }
        const QIcon icon = LoadIcon(ResolveIconSource(entry.IconFile, entry.IconIndex));
        if (!icon.isNull()) action->setIcon(WithGrayDisabled(icon));
        if (entry.Default) menu->setDefaultAction(action);
    }
}

// Only the kinds listed here depend on a handler. The entry held in Disconnect does not come
// through here; it follows DisconnectEnabled.
bool TRunMenuWidget::CommandAvailable(const QString& command) const {
    const TRunCommand kind = CommandKind(command);
    switch (kind) {
        case TRunCommand::ShowAbout:
        case TRunCommand::ShowHelpContents:
        case TRunCommand::ShowLog:
        case TRunCommand::DoExit:
        case TRunCommand::ShowOptions:
            return bool(Commands.value(int(kind)));
        default:
            return true;
    }
}

void TRunMenuWidget::ApplyCommandStates(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) {
            ApplyCommandStates(submenu);
            continue;
        }
        const QVariant command = action->property(CommandProperty);
        // Separators carry no command property and keep their state.
        if (!command.isValid()) continue;
        if (action == Disconnect)
            action->setEnabled(DisconnectEnabled);
        else
            action->setEnabled(CommandAvailable(command.toString()));
    }
}

void TRunMenuWidget::EnableDisconnectItem(bool enabled) {
    DisconnectEnabled = enabled;
    if (Disconnect && Disconnect->isEnabled() != enabled) Disconnect->setEnabled(enabled);
}

void TRunMenuWidget::RunMenuClick(const QString& command) {
    const TRunCommand kind = CommandKind(command);
    switch (kind) {
        case TRunCommand::None:
        case TRunCommand::UnknownBuiltIn:
            return;
        case TRunCommand::ProgramSection:
            RunProgramSection(command);
            return;
        case TRunCommand::BuildRunMenu:
            // Never while the menu that asked is on screen: its entries go.
            QMetaObject::invokeMethod(this, &TRunMenuWidget::Build, Qt::QueuedConnection);
            return;
        case TRunCommand::DoExit:
            // The end of the run waits until the menu has closed.
            if (const auto action = Commands.value(int(kind)))
                QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
            return;
        case TRunCommand::Disconnect:
        case TRunCommand::ShowAbout:
        case TRunCommand::ShowHelpContents:
        case TRunCommand::ShowLog:
        case TRunCommand::ShowOptions:
            // The handler is copied out of the table first, so it may itself call SetCommand
            // without destroying the function being run.
            if (const auto action = Commands.value(int(kind))) action();
            return;
    }
}

void TRunMenuWidget::RunProgramSection(const QString& section) {
    // The file is read anew: an edited program starts without a rebuild.
    const TRunMenuIni ini = TRunMenuIni::ReadFile(FileToRead());
    // The plan is made from the current macros too, and a refused plan is logged with its problem
    // and starts nothing.
    const TLaunchPlan plan = PlanLaunch(ini, section, Context.Macros);
    TLauncher& launcher = Launcher ? *Launcher : *SystemLauncher;
    if (plan.Kind == TLaunchPlan::Refused) {
        WriteDiagnosticLine(QStringLiteral("Run menu: %1: %2").arg(section, plan.Problem));
        return;
    }
    if (!Launch(plan, launcher))
        WriteDiagnosticLine(QStringLiteral("Run menu: %1: could not be started").arg(section));
}

void TRunMenuWidget::PopupAt(const QPoint& rightEdge) {
    emit PopupOpening();
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    // The style has to be applied before the size is asked for, or the width used below could
    // differ from that of the menu shown.
    RunMenu->ensurePolished();
    const QSize size = RunMenu->sizeHint();
    // The menu covers its right edge pixel: at x 500 with a width of 200 it starts at 301 and ends
    // at 500.
    RunMenu->popup(QPoint(rightEdge.x() - size.width() + 1, rightEdge.y()));
}

}  // namespace orvane
