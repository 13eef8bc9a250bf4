// The desktop side of ShowMessageBox and of the beep: installed by the program
// at start, once a widget application exists.
#pragma once

namespace orvane {

// Every ShowMessageBox from now on shows a real QMessageBox.
void InstallWidgetMessageBox();
// Beep() from now on rings the desktop's bell.
void InstallWidgetBeep();

}  // namespace orvane
