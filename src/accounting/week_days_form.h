// The weekday picker of the price rule editor: a small frameless popup with
// a check box per day, Monday first. It exists while the options dialog is
// shown; every tick or untick is told at once.
#pragma once

#include <QWidget>
#include <cstdint>

class QCheckBox;

namespace orvane {

class TFrmWeekDays : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmWeekDays(QWidget* parent = nullptr);

    // Bit n is weekday n (1 Sunday ... 7 Saturday); other bits are ignored.
    void SetDays(int32_t days);
    int32_t Days() const;

    // Shown under the anchor (a rectangle in screen coordinates), or above it
    // where the screen's work area ends below it, at least as wide as the anchor.
    void ShowAt(const QRect& anchor);
    // Hidden by the editor: no Deactivated follows.
    void Close();

    QCheckBox* CbMon;
    QCheckBox* CbTue;
    QCheckBox* CbWed;
    QCheckBox* CbThu;
    QCheckBox* CbFri;
    QCheckBox* CbSat;
    QCheckBox* CbSun;

  signals:
    void Changed();
    // Closed by the user: a click elsewhere, Escape or Enter.
    void Deactivated();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QCheckBox* Box(int day) const;  // 1 Sunday ... 7 Saturday
    bool ClosingByCode = false;
};

}  // namespace orvane
