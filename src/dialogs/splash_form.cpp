#include "dialogs/splash_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/program_info.h"
#include "lang/translate_form_widget.h"
#include "settings/settings_store.h"

namespace orvane {

namespace {

constexpr int IconSide = 32;

}  // namespace

// The language list is kept by reference, so it has to outlive the splash.
TFrmSplash::TFrmSplash(const TLngList& languages, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Languages(languages) {
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(ProductName);
    setAccessibleName(ProductName);
    // It comes up while the user may be at work in another program.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the splash while no other window is open must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    PanTop = new QFrame(this);
    PanTop->setObjectName(QStringLiteral("PanTop"));
    PanTop->setFrameShape(QFrame::StyledPanel);
    PanTop->setFrameShadow(QFrame::Raised);
    PanTop->setAutoFillBackground(true);
    ImgIcon = new QLabel(PanTop);
    ImgIcon->setObjectName(QStringLiteral("ImgIcon"));
    ImgIcon->setFixedSize(IconSide, IconSide);
    ImgIcon->setPixmap(ProgramPicture().pixmap(QSize(IconSide, IconSide), devicePixelRatioF()));
    ImgIcon->setAccessibleName(ProductName);
    LblTitle = new QLabel(ProductTitle(), PanTop);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    QFont title(QStringLiteral("serif"), 16, QFont::Bold);
    title.setStyleHint(QFont::Serif);
    LblTitle->setFont(title);
    Label2 = new QLabel(ProgramCopyright, PanTop);
    Label2->setObjectName(QStringLiteral("Label2"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(LblTitle);
    texts->addWidget(Label2);
    auto* panel = new QHBoxLayout(PanTop);
    panel->setContentsMargins(16, 12, 20, 12);
    panel->addWidget(ImgIcon, 0, Qt::AlignVCenter);
    panel->addSpacing(12);
    panel->addLayout(texts, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(PanTop);
    // As high as its top panel.
    root->setSizeConstraint(QLayout::SetFixedSize);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(TickMs);
    connect(Timer, &QTimer::timeout, this, &TFrmSplash::TimerTimer);
}

bool TFrmSplash::Wanted(TSettingsStore& store) {
    return store.ReadBool(QStringLiteral("Options"), QStringLiteral("ShowSplash"), true);
}

void TFrmSplash::ShowSplash() {
    if (isVisible()) return;
    TranslateForm(Languages, this);
    // Set after the translation, so the title with the version stands whatever TranslateForm put
    // in the label.
    LblTitle->setText(ProductTitle());
    // PlaceOnScreen works from size(), so the window has to fit its new texts first.
    adjustSize();
    PlaceOnScreen();
    RemainingMs = ShowMs;
    Shown = true;
    Timer->start();
    show();
}

void TFrmSplash::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize own = size();
    // A 300 x 80 splash on a 1920 x 1080 screen at the origin lands at x = 810, y = 432 - 40 =
    // 392.
    move(area.left() + (area.width() - own.width()) / 2,
         area.top() + (area.height() / 5) * 2 - own.height() / 2);
}

void TFrmSplash::TimerTimer() {
    // Twenty ticks take 2000 down to 0 and the next one closes, so the splash stays about 2.1
    // seconds.
    if (RemainingMs > 0) {
        RemainingMs -= TickMs;
        return;
    }
    Timer->stop();
    close();
}

void TFrmSplash::mousePressEvent(QMouseEvent* event) {
    close();
    QWidget::mousePressEvent(event);
}

void TFrmSplash::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            close();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TFrmSplash::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Timer->stop();
    if (!Shown) return;
    // Cleared before the signal, so a slot that hides the splash again causes no second Done.
    Shown = false;
    emit Done();
}

}  // namespace orvane
