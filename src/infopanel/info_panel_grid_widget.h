// The info panel's grid: draws every cell of the panel (each into an image of
// its own first) and tells a screen reader the cells as a table. It takes no
// mouse input: the panel's window handles it all.
#pragma once

#include <QWidget>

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
    TFrmInfoPanel& PanelRef;
};

}  // namespace orvane
