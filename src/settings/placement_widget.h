// A window's placement saved to and restored from the settings (the 44-byte
// record itself is util/placement.h, in the core).
#pragma once

#include <QString>

#include "util/placement.h"

class QWidget;

namespace orvane {

class TSettingsStore;

// True when a stored placement (exactly 44 bytes, a non-empty rectangle) was
// applied: the normal geometry, then the show command (0 hidden, 2 minimized,
// 3 maximized, anything else shown normal). A rectangle that no screen shows
// any part of is moved to the top left of the work area. The caller sets its
// default position when false comes back.
bool RestorePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                      const QString& name = QStringLiteral("Placement"));
// True when written. The normal geometry, also while maximized or minimized;
// a hidden window saves show command 0, except that a main window
// (QMainWindow) that is minimized saves 2 even while hidden, which is how
// "Launch minimized" reaches the next start.
bool SavePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                   const QString& name = QStringLiteral("Placement"));

}  // namespace orvane
