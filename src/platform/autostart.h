// Launch at start-up: the XDG autostart entry of the desktop session.
#pragma once

#include <QString>

namespace orvane {

// $XDG_CONFIG_HOME/autostart/orvane.desktop (~/.config when unset).
QString AutostartFile();
// Removes the entry; a missing one is no error.
void RemoveAutostartEntry();

}  // namespace orvane
