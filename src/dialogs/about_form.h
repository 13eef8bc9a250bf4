// The about box: the program's name, version and copyright, links to its
// maker and to the translator of the language shown. Made for each opening,
// shown modally at the mouse cursor inside the work area, destroyed after.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QUrl;

namespace orvane {

class TLinkLabel;
class TOrvaneCore;

class TFrmAbout : public QDialog {
    Q_OBJECT
  public:
    // Writes the version to the root of the settings.
    explicit TFrmAbout(TOrvaneCore& core, QWidget* parent = nullptr);

    // Translated, with the translator of the current language, and shown
    // modally; nothing happens while it is showing already.
    void ShowAbout();

    // A mail to the address with the subject.
    static QUrl MailUrl(const QString& address, const QString& subject);

    // Places that tests fill in: the opening of an address (the desktop's
    // otherwise), and where the mouse cursor is.
    std::function<bool(const QUrl&)> OpenUrl;
    std::function<QPoint()> CursorPosition;

    QLabel* ImgLogo;
    QLabel* LblTitle;
    QLabel* LblCopyright;
    TLinkLabel* LblEMail;
    TLinkLabel* LblURL;
    QLabel* LblLanguage;
    QLabel* LblLngName;
    QLabel* LblTranslator;
    TLinkLabel* LblTransName;
    TLinkLabel* LblTransURL;
    QPushButton* ButOK;
    QMenu* URLPopup;
    QAction* PopURLToClipboard;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    // The language's title and translator, when a language is current.
    void ShowLanguage();
    void PlaceAtCursor();
    void LblEMailClick();
    void LblURLClick(TLinkLabel* label);
    void LblTransNameClick();
    void PopURLToClipboardClick();
    void Open(const QUrl& url, const QString& shown);

    TOrvaneCore& Core;
    QPointer<TLinkLabel> PopupLabel;  // the label the menu was opened on
};

}  // namespace orvane
