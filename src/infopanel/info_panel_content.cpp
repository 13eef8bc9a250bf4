/*
 * Holds the panel's texts in fixed arrays and guards each access by index. The constructor fills
 * in the default headers and hints, and the setters then replace single texts. Each setter reports
 * whether anything changed, which lets the caller skip measuring and painting when the same text
 * comes again.
 */
#include "infopanel/info_panel_content.h"

#include <algorithm>

namespace orvane {

namespace {

bool Slot(int index) { return index >= 0 && index < PanelTextSlots; }

bool Store(QString& slot, const QString& text) {
    if (slot == text) return false;
    slot = text;
    return true;
}

}  // namespace

// Only the 6 panel columns get defaults; the header and hint slots 6 to 15 start out empty.
TInfoPanelContent::TInfoPanelContent() {
    for (int column = 0; column < PanelColumns; ++column) {
        Headers[size_t(column)] = DefaultHeader(column);
        Hints[size_t(column)] = DefaultHint(column);
    }
}

QString TInfoPanelContent::DefaultHeader(int column) {
    switch (column) {
        case 0:
            return QStringLiteral("Connection");
        case 1:
            return QStringLiteral("Phone Time=$");
        case 2:
            return QStringLiteral("RAS Time=$");
        case 3:
            return QStringLiteral("Tx Bytes=$ (Kb/s)");
        case 4:
            return QStringLiteral("Rx Bytes=$ (Kb/s)");
        case 5:
            return QStringLiteral("Tot Bytes=$ (Kb/s)");
        default:
            return QString();
    }
}

QString TInfoPanelContent::DefaultHint(int column) {
    switch (column) {
        case 0:
            return QStringLiteral("Name of connection");
        case 1:
            return QStringLiteral("Time/price of telephone line use");
        case 2:
            return QStringLiteral("Time/price of remote connection");
        case 3:
            return QStringLiteral("Transfered bytes counter/price");
        case 4:
            return QStringLiteral("Received bytes counter/price");
        case 5:
            return QStringLiteral("Total bytes counter/price");
        default:
            return QString();
    }
}

// A count of 20 gives 16 and a negative one gives 0, while RowCount still returns the number as it
// was set.
int TInfoPanelContent::ShownRows() const { return std::clamp(Count, 0, MaxPanelRows); }

bool TInfoPanelContent::SetCell(int column, int row, const QString& text) {
    // Checked before the casts below, since -1 as size_t would index far outside the array.
    if (!Slot(column) || !Slot(row)) return false;
    return Store(Cells[size_t(column)][size_t(row)], text);
}

bool TInfoPanelContent::SetHeader(int column, const QString& text) {
    // Store runs only for a valid column, because && stops at the first false.
    return Slot(column) && Store(Headers[size_t(column)], text);
}

bool TInfoPanelContent::SetHint(int column, const QString& text) {
    return Slot(column) && Store(Hints[size_t(column)], text);
}

QString TInfoPanelContent::Cell(int column, int row) const {
    // The row is not compared with the row count, so a text written for a row not shown can still
    // be read.
    return Slot(column) && Slot(row) ? Cells[size_t(column)][size_t(row)] : QString();
}

QString TInfoPanelContent::Header(int column) const {
    return Slot(column) ? Headers[size_t(column)] : QString();
}

QString TInfoPanelContent::Hint(int column) const {
    return Slot(column) ? Hints[size_t(column)] : QString();
}

}  // namespace orvane
