// The restriction warning window: a small dialog-like notice that stays on top, has
// no owner (it shows while the main window is in the tray), takes no focus
// when it comes up, and is dismissed with OK, Enter, Escape or its close
// button. There is at most one; the main window makes it when a rule fires and
// destroys it once it has been dismissed.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace orvane {

class TLngList;
class TSettingsStore;

// A dialog to screen readers; never modal.
class TFrmRestriction : public QDialog {
    Q_OBJECT
  public:
    // The placement comes from and goes to the section "Restrict" of the
    // store. programMinimized tells whether the program is minimized (or in
    // the tray) at the moment. Nothing is owned.
    TFrmRestriction(TSettingsStore& store, const TLngList& languages,
                    std::function<bool()> programMinimized, QWidget* parent = nullptr);
    // Saves the placement.
    ~TFrmRestriction() override;

    static QString Section() { return QStringLiteral("Restrict"); }

    // Fills the labels and shows the window without taking the focus; a
    // shown window keeps its place and takes the new texts.
    void ShowRestriction(const QString& action, const QString& reason);
    // OK: hides the window and tells the main window (Done).
    void ButOKClick();

    QLabel* ImgIcon;
    QLabel* LblAction;
    QLabel* LblReason;
    QWidget* PanBottom;
    QPushButton* ButOK;

  signals:
    // Dismissed and hidden; whoever made the window destroys it now.
    void Done();
    // Shown or hidden while the program is minimized.
    void HideAppRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Translate();
    void FitToTexts();
    void PlaceByDefault();

    TSettingsStore& Store;
    const TLngList* Languages;
    std::function<bool()> ProgramMinimized;
};

}  // namespace orvane
