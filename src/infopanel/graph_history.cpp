/*
 * Keeps a table of optional sample arrays that grows by rows on demand. Reset is what creates a
 * history; the other methods work on what exists and do nothing, or return false or null, for a
 * cell without one.
 */
#include "infopanel/graph_history.h"

#include <algorithm>

namespace orvane {

namespace {

bool Inside(int column, int row) {
    return column >= 0 && column < GraphColumns && row >= 0 && row < GraphRowLimit;
}

}  // namespace

std::optional<TGraphHistory>* TGraphHistories::Cell(int column, int row) {
    if (!Inside(column, row) || row >= int(Rows.size())) return nullptr;
    return &Rows[size_t(row)][size_t(column)];
}

void TGraphHistories::Reset(int column, int row) {
    if (!Inside(column, row)) return;
    // Resetting row 3 of an empty table makes rows 0 to 3, the other cells without a history.
    if (row >= int(Rows.size())) Rows.resize(size_t(row) + 1);
    Rows[size_t(row)][size_t(column)].emplace().fill(0);
}

void TGraphHistories::Clear(int column, int row) {
    std::optional<TGraphHistory>* cell = Cell(column, row);
    if (cell && *cell) (*cell)->fill(0);
}

bool TGraphHistories::AddSample(int column, int row, int level) {
    std::optional<TGraphHistory>* cell = Cell(column, row);
    if (!cell || !*cell) return false;
    TGraphHistory& h = **cell;
    const uint8_t sample = uint8_t(std::clamp(level, 0, 255));
    // A quiet link adds 0 to a history of zeros, tick after tick.
    const bool changed =
        std::any_of(h.begin(), h.end(), [sample](uint8_t s) { return s != sample; });
    // The ranges overlap, so the copy runs from the end; going forward would spread h[0] over the
    // whole array.
    std::move_backward(h.begin(), h.end() - 1, h.end());
    h[0] = sample;
    return changed;
}

void TGraphHistories::Free(int column, int row) {
    if (std::optional<TGraphHistory>* cell = Cell(column, row)) cell->reset();
}

void TGraphHistories::RemoveRow(int row) {
    if (row < 0 || row >= int(Rows.size())) return;
    Rows.erase(Rows.begin() + row);
}

// The pointer leads into Rows, so it must not be kept across a Reset that adds rows, a RemoveRow,
// Free or FreeAll.
const TGraphHistory* TGraphHistories::History(int column, int row) const {
    if (!Inside(column, row) || row >= int(Rows.size())) return nullptr;
    const std::optional<TGraphHistory>& cell = Rows[size_t(row)][size_t(column)];
    return cell ? &*cell : nullptr;
}

}  // namespace orvane
