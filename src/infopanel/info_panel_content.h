// What the info panel shows: the texts the live accounting writes, the header
// and hint of each column, the row count and the speed histories. The window
// only measures and draws this.
#pragma once

#include <QString>
#include <array>

#include "infopanel/graph_history.h"

namespace orvane {

// Columns: 0 name, 1 telephone, 2 connection, 3 outgoing, 4 incoming, 5 total.
inline constexpr int PanelColumns = 6;
// Texts are kept for 16 columns and 16 rows; the panel shows at most 16 rows.
inline constexpr int PanelTextSlots = 16;
inline constexpr int MaxPanelRows = 16;
// The traffic columns carry a speed graph.
inline constexpr int FirstGraphColumn = 3;
inline constexpr int LastGraphColumn = 5;

class TInfoPanelContent {
  public:
    // The design headers and hints.
    TInfoPanelContent();
    static QString DefaultHeader(int column);
    static QString DefaultHint(int column);

    // The number of tracked connections; the rows shown are at most 16.
    void SetRowCount(int count) { Count = count; }
    int RowCount() const { return Count; }
    int ShownRows() const;

    // False (and nothing stored) for a column or row outside 0..15, or when the
    // text is already there.
    bool SetCell(int column, int row, const QString& text);
    bool SetHeader(int column, const QString& text);
    bool SetHint(int column, const QString& text);
    // Empty outside 0..15. Cell texts stay when rows go away.
    QString Cell(int column, int row) const;
    QString Header(int column) const;
    QString Hint(int column) const;

    TGraphHistories& Graphs() { return Histories; }
    const TGraphHistories& Graphs() const { return Histories; }

  private:
    std::array<std::array<QString, PanelTextSlots>, PanelTextSlots> Cells;  // column, row
    std::array<QString, PanelTextSlots> Headers;
    std::array<QString, PanelTextSlots> Hints;
    int Count = 0;
    TGraphHistories Histories;
};

}  // namespace orvane
