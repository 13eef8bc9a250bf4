// The browser's status bar: ten panels side by side at the widths the
// browser gives; the label panels 2, 4, 6 and 8 without a bevel.
#pragma once

#include <QWidget>
#include <array>

#include "browser/record_totals.h"

class QLabel;

namespace orvane {

class TStatusPanels : public QWidget {
    Q_OBJECT
  public:
    explicit TStatusPanels(QWidget* parent = nullptr);

    QLabel* Panel(int index) const { return Panels[size_t(index)]; }
    QString Text(int index) const;
    void SetText(int index, const QString& text);
    // The text's width in the status bar's font.
    int TextWidth(int index) const;
    const std::array<int, StatusPanelCount>& Widths() const { return PanelWidths; }
    void SetWidths(const std::array<int, StatusPanelCount>& widths);

    QSize sizeHint() const override;

  signals:
    void Resized();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Place();

    std::array<QLabel*, StatusPanelCount> Panels{};
    std::array<int, StatusPanelCount> PanelWidths{};
};

}  // namespace orvane
