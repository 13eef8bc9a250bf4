// The info panel's grid: draws every cell of the panel (each into an image of
// its own first) and tells a screen reader the cells as a table. It takes no
// mouse input: the panel's window handles it all.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

#include "infopanel/graph_history.h"

class QAccessibleInterface;

namespace orvane {

class TFrmInfoPanel;

class TInfoPanelGrid : public QWidget {
    Q_OBJECT
  public:
    explicit TInfoPanelGrid(TFrmInfoPanel& panel);
    TFrmInfoPanel& Panel() const { return PanelRef; }

    // The grid's rows or columns changed: a screen reader reads the table anew.
    void TableChanged();

    // The table interface of a grid; installed once as an accessibility factory.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // A cell's picture with what it was drawn from: a cell whose text, colours,
    // font, glyph and graph are as before is not drawn again (most keep their
    // text from one tick to the next, and text costs the most to draw).
    struct TCellPicture {
        QString Text;
        QSize Size;
        qreal Ratio = 0;
        QString FontKey;
        QRgb Background = 0, TextColor = 0, Graph = 0;
        qint64 Glyph = 0;
        std::optional<TGraphHistory> History;
        QImage Image;
    };
    TFrmInfoPanel& PanelRef;
    std::vector<TCellPicture> Pictures;  // by grid row, then column
};

}  // namespace orvane
