// Whether the main window lives in the tray. Minimising hides it there only
// while a tray shows Orvane's icon; when the tray or the icon goes, a window
// hidden there comes back, so the program can always be reached.
#pragma once

namespace orvane {

class TTrayWindowState {
  public:
    TTrayWindowState(bool trayAvailable, bool iconWanted)
        : TrayAvailable(trayAvailable), IconWanted(iconWanted) {}

    // Both return true when a window hidden in the tray must come back now.
    bool SetTrayAvailable(bool available);
    bool SetIconWanted(bool wanted);  // ShowIcon

    bool TrayIsAvailable() const { return TrayAvailable; }
    bool IconShown() const { return TrayAvailable && IconWanted; }
    bool HiddenInTray() const { return Hidden; }

    // The main window was minimised: true when it is to be hidden in the tray.
    bool Minimized();
    // The main window was shown normal again, by whatever path.
    void Restored() { Hidden = false; }
    // A dialog that came up while the window was minimised has closed: true when
    // the window is to be hidden again, which is only when it was in the tray.
    bool HideAgain() const { return Hidden; }

  private:
    bool Lost();

    bool TrayAvailable;
    bool IconWanted;
    bool Hidden = false;
};

}  // namespace orvane
