/*
 * Turns the arguments into mode flags, words the key list for a box or for standard output, tells
 * from the environment which window platform can serve, and wipes the stored settings.
 * ParseCommandLine only records the modes; acting on them, uninstall included, is left to its
 * caller.
 */
#include "app/command_line.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/demo_mode.h"
#include "platform/autostart.h"
#include "settings/settings_store.h"
#include "util/message_box.h"

namespace orvane {

QString KeyListText() {
    return QStringLiteral(
        "Orvane command line keys:\r"
        "  /L - logging turn on (diagnostic mode)\r"
        "  /U - uninstall (clear Orvane registry data)");
}

void ShowKeyListBox(const QString& text) {
    ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconInformation);
}

QString HelpText() {
    QString text = KeyListText();
    text.replace(u'\r', u'\n');
    return QStringLiteral("Usage: orvane [/L] [/U] [/?] [--demo]\n") + text +
           QStringLiteral(
               "\n  /? - show this list\n"
               "  --help - show this list on standard output\n"
               "  --version - show the version\n"
               "  --demo - run on built-in sample connections, with a log and settings of its "
               "own\n");
}

void PrintKeyList(const QString& text) {
    QString plain = text;
    // On a terminal a bare carriage return would print each line over the one before.
    plain.replace(u'\r', u'\n');
    std::fputs(qPrintable(plain + u'\n'), stdout);
    std::fflush(stdout);
}

bool ShouldUseXcb(const QString& chosenPlatform, const QString& display,
                  const QString& waylandDisplay, const QString& sessionType) {
    // A platform the user chose wins, and without DISPLAY there is no X server for xcb. DISPLAY
    // ":0" with WAYLAND_DISPLAY "wayland-0" gives true; DISPLAY alone with session type "x11"
    // gives false.
    if (!chosenPlatform.isEmpty() || display.isEmpty()) return false;
    return !waylandDisplay.isEmpty() ||
           sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

bool WindowSystemAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool WindowsVisible() {
    if (!WindowSystemAvailable()) return false;
    // The variable may carry options after a colon, so only the name before it is compared; when
    // unset it is empty and counts as visible.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u':', 0, 0);
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool ParseCommandLine(const QStringList& arguments, TCommandLine* out,
                      const TKeyListSink& showKeyList) {
    bool start = true;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String(DemoArgument)) {
            out->DemoMode = true;
            continue;
        }
        // The length test also guards argument[1] below. Other long options such as --help have
        // '-' as their second character and fall through to default.
        if (argument.size() < 2 || (argument[0] != u'/' && argument[0] != u'-')) continue;
        switch (argument[1].unicode()) {
            case 'L':
            case 'l':
                out->DiagnosticMode = true;
                break;
            case 'U':
            case 'u':
                out->UninstallMode = true;
                break;
            case '?':
                start = false;
                // An empty sink is allowed, and the loop goes on, so keys after /? are still
                // recorded.
                if (showKeyList) showKeyList(KeyListText());
                break;
            default:
                break;
        }
    }
    return start;
}

int ClearRegistryData() {
    QString file;
    bool empty = false;
    {
        // The store lives only in this block: it is destroyed before the file is removed, so it
        // cannot write the file again afterwards.
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.Sync();
        file = store.FileName();
        empty = store.Settings().allKeys().isEmpty();
    }
    // The whole root is gone, so the file that held it goes too; the
    // organisation's folder stays, as the parent key did.
    if (empty && QFileInfo::exists(file)) QFile::remove(file);
    RemoveAutostartEntry();
    return 0;
}

}  // namespace orvane
