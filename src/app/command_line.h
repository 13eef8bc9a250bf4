// The command line of a run, and the uninstall it may ask for.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace orvane {

struct TCommandLine {
    bool DiagnosticMode = false;  // /L
    bool UninstallMode = false;   // /U
    bool DemoMode = false;        // --demo
};

// The text of the key box; lines end in a carriage return.
QString KeyListText();
// Shows the key list once; the default is the information box "Orvane".
using TKeyListSink = std::function<void(const QString& text)>;
void ShowKeyListBox(const QString& text);

// Reads every argument, left to right. A key is an argument that starts with
// "/" or "-"; only its second character counts (/Log is /L). Every /? shows the
// key list once more. Returns false when at least one /? was seen. "--demo" is
// taken whole.
bool ParseCommandLine(const QStringList& arguments, TCommandLine* out,
                      const TKeyListSink& showKeyList = ShowKeyListBox);

// What --help prints: the key list and the long options, lines ending in "\n".
QString HelpText();
// Prints a key list on standard output (no one could see a box).
void PrintKeyList(const QString& text);

// Orvane's windows need X11 (the panel's placement, staying on top, edge
// snapping, the global hot key): under a Wayland session with XWayland there
// (DISPLAY set) it takes the xcb platform, unless the user chose a platform.
// True when QT_QPA_PLATFORM should be set to "xcb".
bool ShouldUseXcb(const QString& chosenPlatform, const QString& display,
                  const QString& waylandDisplay, const QString& sessionType);

// Whether windows can be made at all: a display to connect to, or a platform
// chosen by QT_QPA_PLATFORM.
bool WindowSystemAvailable();
// Whether a window made there can be seen (not the offscreen platform of tests).
bool WindowsVisible();

// Removes every setting and the autostart entry; a missing one is no error.
// The status is 0.
int ClearRegistryData();

}  // namespace orvane
