/*
 * Shows a restriction warning in a small window that stays on top, and reuses that window for
 * later warnings. The constructor builds the controls and restores the saved position;
 * ShowRestriction then translates, sets the two texts, fits the height and brings the window up.
 * The button, the Enter and Escape keys and the title bar all end in ButOKClick, which hides the
 * form without destroying it and emits Done. While the program is minimised, showing and hiding
 * also emit HideAppRequested.
 */
#include "restrictions/restriction_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "lang/translate_form_widget.h"
#include "settings/placement_widget.h"

namespace orvane {

namespace {

// The width is fixed and the height is a minimum. Margins of 8 and 8, the icon's 32 and a gap of
// 12 leave 292 of the 352 for the labels, so LabelWidth must not exceed that.
constexpr int DesignWidth = 352;
constexpr int DesignHeight = 145;
constexpr int IconSize = 32;
constexpr int LabelWidth = 281;

}  // namespace

// The language list is kept by pointer and read at each showing, so it must outlive the form.
// programMinimized may be empty.
TFrmRestriction::TFrmRestriction(TSettingsStore& store, const TLngList& languages,
                                 std::function<bool()> programMinimized, QWidget* parent)
    // A dialog, not a tool window: a window manager that offers to minimise
    // it anyway (openbox does) leaves it a taskbar entry to come back by while
    // the main window is in the tray.
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Store(store),
      Languages(&languages),
      ProgramMinimized(std::move(programMinimized)) {
    setObjectName(QStringLiteral("FrmRestriction"));
    setWindowTitle(QStringLiteral("Orvane User Restrictions"));
    // A key typed into another program must never dismiss it unseen.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    // Dismissing it while the main window is in the tray never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    ImgIcon = new QLabel(this);
    ImgIcon->setObjectName(QStringLiteral("ImgIcon"));
    ImgIcon->setFixedSize(IconSize, IconSize);
    ImgIcon->setToolTip(QStringLiteral("Warning"));
    // The ratio makes the icon sharp on a scaled display: at 2, the 32-unit square asks for 64
    // pixels.
    ImgIcon->setPixmap(style()
                           ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                           .pixmap(QSize(IconSize, IconSize), devicePixelRatioF()));

    // Names come from the links and the log: shown as they are, never as markup.
    auto label = [this](const char* name, int minimumHeight) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setMinimumSize(LabelWidth, minimumHeight);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    LblAction = label("LblAction", 25);
    QFont bold = LblAction->font();
    bold.setBold(true);
    LblAction->setFont(bold);
    LblReason = label("LblReason", 57);

    PanBottom = new QWidget(this);
    PanBottom->setObjectName(QStringLiteral("PanBottom"));
    ButOK = new QPushButton(QStringLiteral("OK"), PanBottom);
    ButOK->setObjectName(QStringLiteral("ButOK"));
    connect(ButOK, &QPushButton::clicked, this, &TFrmRestriction::ButOKClick);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(LblAction);
    // The stretch gives spare height to the reason, so the action line stays compact above it.
    texts->addWidget(LblReason, 1);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 8, 0);
    top->setSpacing(12);
    top->addWidget(ImgIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* bottom = new QHBoxLayout(PanBottom);
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addStretch(1);
    bottom->addWidget(ButOK);
    bottom->addStretch(1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(top, 1);
    root->addWidget(PanBottom);

    Translate();
    setFixedSize(DesignWidth, DesignHeight);
    // Comes after the size is set, because PlaceByDefault works from width() and height().
    if (!RestorePlacement(this, Store, Section())) PlaceByDefault();
}

// Dismissing only hides the form, so the position is written once, here.
TFrmRestriction::~TFrmRestriction() { SavePlacement(this, Store, Section()); }

// Centred across, with a third of the free height above: on a screen of 1920 by 1080 at the
// origin, a form of 352 by 145 goes to 784, 311. Without a screen it stays where it is.
void TFrmRestriction::PlaceByDefault() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
}

// Word wrap makes the height depend on the width. The layout is activated first so that it
// measures the new texts. A need of 190 gives 190, and a shorter text later brings the form back
// to 145.
void TFrmRestriction::FitToTexts() {
    layout()->activate();
    const int height = std::max(DesignHeight, layout()->totalHeightForWidth(DesignWidth));
    setFixedSize(DesignWidth, height);
}

void TFrmRestriction::Translate() {
    TranslateForm(*Languages, this);
    // A picture says nothing to a screen reader; its hint names it.
    ImgIcon->setAccessibleName(ImgIcon->toolTip());
}

void TFrmRestriction::ShowRestriction(const QString& action, const QString& reason) {
    // Translation comes before the texts, so the labels end with the caller's words whatever it
    // puts on the form; fitting comes after them because it measures them.
    Translate();
    LblAction->setText(action);
    LblReason->setText(reason);
    FitToTexts();
    // Brings back a form the window manager has minimised and keeps its other state bits. If it is
    // already visible, show() changes nothing and raise() puts it in front.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

// Hidden first, so a receiver of Done finds the form no longer visible. hideEvent runs inside
// hide(), so any HideAppRequested goes out before Done.
void TFrmRestriction::ButOKClick() {
    hide();
    emit Done();
}

// These keys take the button's way, so Done follows them too.
void TFrmRestriction::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            ButOKClick();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// Ignoring the event stops Qt from closing the form itself; close() therefore returns false
// although the form is hidden.
void TFrmRestriction::closeEvent(QCloseEvent* event) {
    // The title bar's close is OK.
    event->ignore();
    ButOKClick();
}

void TFrmRestriction::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The function is tested before the call because calling an empty std::function throws.
    if (ProgramMinimized && ProgramMinimized()) emit HideAppRequested();
}

// Qt also calls this when the window system minimises the form, so the request does not always
// mean that the user dismissed it.
void TFrmRestriction::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (ProgramMinimized && ProgramMinimized()) emit HideAppRequested();
}

}  // namespace orvane
