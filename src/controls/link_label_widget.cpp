/*
 * Draws a clickable label whose colour is kept readable against its parent's background, and
 * presents it to screen readers as a link. Mouse, keyboard and accessibility presses all end in
 * Activate, which emits Clicked. Hovering, a palette change and a new parent lead to ShowColor,
 * which picks the link or hover colour, passes it through ReadableOn and stores it in the label's
 * own palette. The accessibility factory is installed when the first label is constructed.
 */
#include "controls/link_label_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double ReadableContrast = 4.5;

// Undoes the sRGB gamma of a channel from 0 to 1, since luminance has to be summed over linear
// light.
double Channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

// Symmetric and at least 1: black on white gives 1.05 / 0.05, which is 21. The added 0.05 also
// keeps the divisor above zero.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class TLinkAccessible : public QAccessibleWidget {
  public:
    explicit TLinkAccessible(TLinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const TLinkLabel*>(widget());
        switch (t) {
            case QAccessible::Name:
                if (!label->accessibleName().isEmpty()) return label->accessibleName();
                return QString(label->text()).remove(u'&');
            case QAccessible::Description:
                return label->Address();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<TLinkLabel*>(widget())->Activate();
        else
            QAccessibleWidget::doAction(action);
    }
};

}  // namespace

// The name comes from the meta-object because it includes the namespace, as the one Qt passes
// does.
QAccessibleInterface* TLinkLabel::AccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TLinkLabel::staticMetaObject.className())) return nullptr;
    auto* label = qobject_cast<TLinkLabel*>(object);
    return label ? new TLinkAccessible(label) : nullptr;
}

// A colour that already reads well comes back unchanged. At the dividing luminance of 0.18, white
// gives 1.05 / 0.23, about 4.57, and black 0.23 / 0.05, or 4.6, so the limit can be reached on
// either side of it.
QColor ReadableOn(const QColor& text, const QColor& ground) {
    if (Contrast(text, ground) >= ReadableContrast) return text;
    // Towards white on a dark ground, towards black on a light one.
    const bool dark = Luminance(ground) < 0.18;
    QColor c = text.toHsl();
    // Twenty steps of 0.05 span the whole lightness range, so at worst the colour ends at white or
    // black. Hue and saturation are kept.
    for (int step = 0; step < 20 && Contrast(c, ground) < ReadableContrast; ++step) {
        const double l = c.lightnessF() + (dark ? 0.05 : -0.05);
        c.setHslF(c.hslHueF(), c.hslSaturationF(), std::clamp(l, 0.0, 1.0));
    }
    return c.toRgb();
}

TLinkLabel::TLinkLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(&TLinkLabel::AccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps a caption with markup characters from being taken for rich text.
    setTextFormat(Qt::PlainText);
    setContextMenuPolicy(Qt::CustomContextMenu);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // No palette event has set the first colour, so it is set here.
    ShowColor();
}

void TLinkLabel::SetAddress(const QString& address) {
    Target = address;
    setToolTip(address);
}

QColor TLinkLabel::TextColor() const { return palette().color(QPalette::WindowText); }

void TLinkLabel::ShowColor() {
    // The parent's palette, not our own: ours holds the colour we set last.
    const QPalette ground = parentWidget() ? parentWidget()->palette() : QPalette();
    const QColor back = ground.color(QPalette::Window);
    const QColor wanted = UnderMouse ? QColor(0xE0, 0x10, 0x10) : ground.color(QPalette::Link);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ReadableOn(wanted, back));
    // setPalette sends a PaletteChange to changeEvent at once; the flag stops that event from
    // calling back into this method.
    Coloring = true;
    setPalette(p);
    Coloring = false;
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the label and released outside does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Activate();
            // An accepted key goes no further, so Enter does not also press a dialog's default
            // button.
            event->accept();
            return;
        default:
            QLabel::keyPressEvent(event);
    }
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
    UnderMouse = true;
    ShowColor();
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
    UnderMouse = false;
    ShowColor();
    QLabel::leaveEvent(event);
}

// Follows a change of theme or a move to another parent, as both can change the background that
// the colour was chosen for.
void TLinkLabel::changeEvent(QEvent* event) {
    if (!Coloring &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        ShowColor();
    QLabel::changeEvent(event);
}

void TLinkLabel::paintEvent(QPaintEvent* event) {
    // The text goes first so that the focus frame lies on top of it.
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    p.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace orvane
