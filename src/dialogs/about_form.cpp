/*
 * Builds the whole about box once in the constructor, then fills in what depends on the language
 * each time ShowAbout runs it modally. The link labels hold their addresses: a click turns the
 * address into a URL and passes it to Open, while the shared context menu copies it as it stands.
 * Placement happens in the show event, when the translated texts have settled the size.
 */
#include "dialogs/about_form.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/orvane_core.h"
#include "controls/accessible_names_widget.h"
#include "controls/link_label_widget.h"
#include "dialogs/program_info.h"
#include "lang/lng_list.h"
#include "lang/translate_form_widget.h"
#include "platform/diagnostic_log.h"
#include "util/message_box.h"
#include "util/placement.h"

namespace orvane {

namespace {

constexpr int LogoSide = 32;

// The parent owns the label and deletes it, so the member pointers are never deleted here.
QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

TLinkLabel* Link(QWidget* parent, const char* name, const char* caption) {
    auto* l = new TLinkLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

// Core is kept by reference and used by the click handlers, so it must outlive the box.
TFrmAbout::TFrmAbout(TOrvaneCore& core, QWidget* parent) : QDialog(parent), Core(core) {
    setObjectName(QStringLiteral("FrmAbout"));
    FormCreate();
}

// QUrlQuery does the escaping, so a subject may hold spaces. An empty subject leaves out the query
// altogether, question mark included.
QUrl TFrmAbout::MailUrl(const QString& address, const QString& subject) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    if (!subject.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), subject);
        url.setQuery(query);
    }
    return url;
}

void TFrmAbout::FormCreate() {
    setWindowTitle(QStringLiteral("About Orvane"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    CursorPosition = [] { return QCursor::pos(); };

    ImgLogo = Label(this, "ImgLogo", QString());
    ImgLogo->setFixedSize(LogoSide, LogoSide);
    // The size is in device-independent pixels; at ratio 2 the picture asked for is 64 pixels a
    // side and still fills the 32 of the label.
    ImgLogo->setPixmap(ProgramPicture().pixmap(QSize(LogoSide, LogoSide), devicePixelRatioF()));
    ImgLogo->setAccessibleName(ProductName);
    LblTitle = Label(this, "LblTitle", ProductTitle());
    QFont title(QStringLiteral("serif"), 16, QFont::Bold);
    title.setStyleHint(QFont::Serif);
    LblTitle->setFont(title);
    LblCopyright = Label(this, "LblCopyright", ProgramCopyright);
    LblEMail = Link(this, "LblEMail", "email to author");
    LblEMail->SetAddress(Core.Options().MakerMail());
    LblURL = Link(this, "LblURL", "visit Orvane home page");
    LblURL->SetAddress(Core.Options().MakerUrl());
    LblLanguage = Label(this, "LblLanguage", QStringLiteral("Language:"));
    LblLngName = Label(this, "LblLngName", QStringLiteral("(none)"));
    LblLanguage->setBuddy(LblLngName);
    LblTranslator = Label(this, "LblTranslator", QStringLiteral("Translator: "));
    LblTransName = Link(this, "LblTransName", "(none)");
    LblTransURL = Link(this, "LblTransURL", "visit translator home page");
    ButOK = new QPushButton(QStringLiteral("OK"), this);
    ButOK->setObjectName(QStringLiteral("ButOK"));
    ButOK->setDefault(true);
    connect(ButOK, &QPushButton::clicked, this, &QDialog::accept);

    URLPopup = new QMenu(this);
    URLPopup->setObjectName(QStringLiteral("URLPopup"));
    PopURLToClipboard = URLPopup->addAction(QStringLiteral("&Copy to Clipboard"));
    PopURLToClipboard->setObjectName(QStringLiteral("PopURLToClipboard"));
    connect(PopURLToClipboard, &QAction::triggered, this, &TFrmAbout::PopURLToClipboardClick);
    // All four links share one menu. PopupLabel has to be set before exec, which returns only
    // after the menu has closed and the chosen action has run.
    for (TLinkLabel* link : {LblEMail, LblURL, LblTransName, LblTransURL})
        connect(link, &QWidget::customContextMenuRequested, this, [this, link](const QPoint& at) {
            PopupLabel = link;
            URLPopup->exec(link->mapToGlobal(at));
        });
    connect(LblEMail, &TLinkLabel::Clicked, this, &TFrmAbout::LblEMailClick);
    connect(LblURL, &TLinkLabel::Clicked, this, [this] { LblURLClick(LblURL); });
    connect(LblTransURL, &TLinkLabel::Clicked, this, [this] { LblURLClick(LblTransURL); });
    connect(LblTransName, &TLinkLabel::Clicked, this, &TFrmAbout::LblTransNameClick);

    auto* texts = new QVBoxLayout;
    texts->addWidget(LblTitle);
    texts->addWidget(LblCopyright);
    texts->addSpacing(6);
    texts->addWidget(LblEMail);
    texts->addWidget(LblURL);
    auto* top = new QHBoxLayout;
    top->addWidget(ImgLogo, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(texts, 1);
    auto* language = new QGridLayout;
    language->addWidget(LblLanguage, 0, 0);
    language->addWidget(LblLngName, 0, 1);
    language->addWidget(LblTranslator, 1, 0);
    language->addWidget(LblTransName, 1, 1);
    language->addWidget(LblTransURL, 2, 1);
    language->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButOK);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addSpacing(6);
    root->addLayout(language);
    root->addLayout(buttons);
    // Ties the dialog to the layout's size hint: it grows with longer translated texts, and the
    // user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(LblEMail, LblURL);
    setTabOrder(LblURL, LblTransName);
    setTabOrder(LblTransName, LblTransURL);
    setTabOrder(LblTransURL, ButOK);

    // The version that last ran, for an installer or a later version to read.
    Core.Store().WriteText(QString(), QStringLiteral("Version"), ProductVersion());
}

// The step number tells how far the opening got: 1 translating, 2 filling in the texts, 3 showing,
// 0 finished. An exception leaves it at the stage that failed, for both the message and the log.
// Since exec blocks, a normal run is logged only after the box is closed.
void TFrmAbout::ShowAbout() {
    if (isVisible()) return;
    int step = 1;
    try {
        TranslateForm(Core.Languages(), this);
        // The title and the copyright are the build's, in every language.
        LblTitle->setText(ProductTitle());
        LblCopyright->setText(ProgramCopyright);
        step = 2;
        ShowLanguage();
        NameForScreenReaders(this);
        // Must follow ShowLanguage, which gives the two translator links their addresses.
        for (TLinkLabel* link : {LblEMail, LblURL, LblTransName, LblTransURL})
            link->setAccessibleDescription(link->Address());
        step = 3;
        ButOK->setFocus();
        exec();
        step = 0;
    } catch (...) {
        ShowMessageBox(this, QStringLiteral("Orvane"),
                       QStringLiteral("ShowAbout\rUnexpected error: ") + QString::number(step),
                       MbOk | MbIconWarning);
    }
    WriteDiagnosticStep(QStringLiteral("Show about"), step);
}

// Without a valid current language the labels keep the texts they have. A translator without a
// mail address still shows by name, and a click on it then only beeps.
void TFrmAbout::ShowLanguage() {
    const TLngInfo* language = Core.Languages().CurrentLanguage();
    if (!language || !language->Valid) return;
    LblLngName->setText(language->Title);
    LblTransName->setText(language->TranslatorName);
    LblTransName->SetAddress(language->TranslatorEMail);
    LblTransURL->SetAddress(language->TranslatorURL);
}

// Only a show made by the program places the box. A spontaneous one comes from the window system,
// such as restoring a minimized window, and leaves the box where the user had it.
void TFrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // At every showing, also one the program did not ask for.
    if (!event->spontaneous()) PlaceAtCursor();
}

void TFrmAbout::PlaceAtCursor() {
    const QPoint cursor = CursorPosition ? CursorPosition() : QCursor::pos();
    // There is no screen at a point in a gap between monitors, so the primary one steps in. With
    // no screen at all the box is sized but not moved.
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    adjustSize();
    if (!screen) return;
    // Before the window system has added its frame, the frame geometry may not include it yet; the
    // larger of the two sizes is taken, so the measure is never below the dialog itself.
    const QSize frame = frameGeometry().size().expandedTo(size());
    move(PlaceInArea(cursor, frame, screen->availableGeometry()));
}

// An empty OpenUrl counts as a failure. The message shows the plain address instead of the built
// URL, so the user can still read it and use it by hand.
void TFrmAbout::Open(const QUrl& url, const QString& shown) {
    if (OpenUrl && OpenUrl(url)) return;
    ShowMessageBox(this, QStringLiteral("Orvane"),
                   Core.Messages().Message(QStringLiteral("MsgOpenFailed")) + u'\r' + shown,
                   MbOk | MbIconWarning);
}

void TFrmAbout::LblEMailClick() {
    const QString mail = LblEMail->Address();
    if (mail.isEmpty()) {
        Core.Sounds().Beep();
        return;
    }
    Open(MailUrl(mail, ProductTitle()), mail);
}

void TFrmAbout::LblURLClick(TLinkLabel* label) {
    const QString address = label->Address();
    // fromUserInput accepts an address without a scheme and supplies one. The text as stored is
    // what a failure message shows.
    const QUrl url = QUrl::fromUserInput(address);
    if (address.isEmpty() || !url.isValid()) {
        Core.Sounds().Beep();
        return;
    }
    Open(url, address);
}

void TFrmAbout::LblTransNameClick() {
    const QString mail = LblTransName->Address();
    if (mail.isEmpty()) {
        Core.Sounds().Beep();
        return;
    }
    Open(MailUrl(mail, QString()), mail);
}

// PopupLabel is null until a menu has been opened, and again if its label is destroyed. The bare
// address is copied, without the mailto scheme or subject.
void TFrmAbout::PopURLToClipboardClick() {
    if (!PopupLabel) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(PopupLabel->Address());
}

}  // namespace orvane
