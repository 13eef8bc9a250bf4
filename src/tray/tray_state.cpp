/*
 * Stores a new picture index or hint before announcing it, and stays silent when the value is
 * unchanged.
 */
#include "tray/tray_state.h"

namespace orvane {

void TTrayState::SetIcon(int index) {
    if (index == Icon) return;
    Icon = index;
    emit Changed();
}

void TTrayState::SetHint(const QString& hint) {
    if (hint == Hint) return;
    Hint = hint;
    emit Changed();
}

}  // namespace orvane
