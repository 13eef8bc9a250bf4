// The speed histories behind the panel's traffic cells: per cell up to 100
// levels (0..255), newest first. A history belongs to the connection of its
// row: when a connection goes, the histories of the rows after it move up with
// their connections.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

inline constexpr int GraphSamples = 100;
inline constexpr int GraphColumns = 16;
// The tracker may follow more connections than the panel shows; their
// histories are kept all the same, so one that moves up into view has its past.
inline constexpr int GraphRowLimit = 256;

using TGraphHistory = std::array<uint8_t, GraphSamples>;

class TGraphHistories {
  public:
    // Makes the cell's history if it has none, and clears it to zeros.
    void Reset(int column, int row);
    // Zeros a history the cell has; a cell without one keeps none.
    void Clear(int column, int row);
    // The oldest sample drops out and the level (clamped to 0..255) becomes the
    // newest; nothing happens for a cell without a history. True when the
    // history is not what it was.
    bool AddSample(int column, int row, int level);
    void Free(int column, int row);
    void FreeAll() { Rows.clear(); }
    // The connection of the row is gone: its histories go with it and every
    // later row's move up by one.
    void RemoveRow(int row);

    // None when the cell has no history (or is outside the table).
    const TGraphHistory* History(int column, int row) const;

  private:
    using TRow = std::array<std::optional<TGraphHistory>, GraphColumns>;
    std::optional<TGraphHistory>* Cell(int column, int row);

    std::vector<TRow> Rows;
};

}  // namespace orvane
