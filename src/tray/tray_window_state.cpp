/*
 * Decides when the main window counts as hidden in the tray, and when it must come back.
 */
#include "tray/tray_window_state.h"

namespace orvane {

// Clears Hidden as it answers true, so one loss brings the window back once.
bool TTrayWindowState::Lost() {
    if (!Hidden || IconShown()) return false;
    Hidden = false;
    return true;
}

bool TTrayWindowState::SetTrayAvailable(bool available) {
    TrayAvailable = available;
    return Lost();
}

bool TTrayWindowState::SetIconWanted(bool wanted) {
    IconWanted = wanted;
    return Lost();
}

bool TTrayWindowState::Minimized() {
    Hidden = IconShown();
    return Hidden;
}

}  // namespace orvane
