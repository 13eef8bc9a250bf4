// The desktop side of ShowMessageBox and of the beep: installed by the program
// at start, once a widget application exists.
#pragma once

namespace orvane {

// Every ShowMessageBox from now on shows a real QMessageBox.
void InstallWidgetMessageBox();
// The desktop's bell, for the sound player's beep.
void WidgetBeep();

}  // namespace orvane
