// The splash window: name, version and copyright for about two seconds at
// start, in the upper middle of the screen, on top of everything and without
// a taskbar button of its own. It closes itself after its time or on a click;
// however it goes, it tells the main window once (Done), which destroys it.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

namespace orvane {

class TLngList;
class TSettingsStore;

class TFrmSplash : public QWidget {
    Q_OBJECT
  public:
    static constexpr int ShowMs = 2000;
    static constexpr int TickMs = 100;

    explicit TFrmSplash(const TLngList& languages, QWidget* parent = nullptr);

    // ShowSplash, read from the store itself before any window reads the settings.
    static bool Wanted(TSettingsStore& store);

    // Shown without waiting, for ShowMs; nothing happens while it is showing.
    void ShowSplash();
    int Remaining() const { return RemainingMs; }

    QFrame* PanTop;
    QLabel* ImgIcon;
    QLabel* LblTitle;
    QLabel* Label2;
    QTimer* Timer;  // TickMs, off until shown

    // One tick of the timer; after the last, the splash closes.
    void TimerTimer();

  signals:
    // It was hidden: by its time, a click, or the end of the run.
    void Done();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void PlaceOnScreen();

    const TLngList& Languages;
    int RemainingMs = 0;
    bool Shown = false;
};

}  // namespace orvane
