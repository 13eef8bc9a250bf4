/*
 * Shows a row of text panels placed by hand, without a Qt layout. The owner passes in the widths,
 * which are kept and turned into child geometry whenever they change or the widget is resized. The
 * resize signal goes out last, so a listener can work out new widths and hand them back.
 */
#include "browser/status_bar_widget.h"

#include <QLabel>
#include <QResizeEvent>

namespace orvane {

namespace {

// The labels of the four sums; their texts come from the language file.
const char* const LabelTexts[StatusPanelCount] = {
    nullptr, nullptr, "Ph:", nullptr, "Ras:", nullptr, "Tx:", nullptr, "Rx:", nullptr};

// Panel 0 is even too, so the second test is what keeps it out: 2, 4, 6 and 8 pass, 0 and the odd
// ones do not.
bool IsLabelPanel(int index) { return index % 2 == 0 && index > 0; }

}  // namespace

TStatusPanels::TStatusPanels(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel") + QString::number(i));
        if (LabelTexts[i]) label->setText(QLatin1String(LabelTexts[i]));
        // Panel 0 and the labels are drawn flat, the figures sunk.
        label->setFrameStyle(i == 0 || IsLabelPanel(i) ? QFrame::NoFrame
                                                       : QFrame::StyledPanel | QFrame::Sunken);
        label->setAlignment(IsLabelPanel(i) ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(2, 0, 2, 0);
        Panels[size_t(i)] = label;
    }
    PanelWidths.fill(StatusLabelWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString TStatusPanels::Text(int index) const { return Panels[size_t(index)]->text(); }

void TStatusPanels::SetText(int index, const QString& text) {
    // An index out of range is ignored here, while Text and TextWidth index unchecked and need 0
    // to StatusPanelCount - 1.
    if (index < 0 || index >= StatusPanelCount) return;
    Panels[size_t(index)]->setText(text);
}

int TStatusPanels::TextWidth(int index) const {
    const QLabel* label = Panels[size_t(index)];
    return label->fontMetrics().horizontalAdvance(label->text());
}

void TStatusPanels::SetWidths(const std::array<int, StatusPanelCount>& widths) {
    // Equal widths end here, so an owner may call this on every update without moving any child.
    if (widths == PanelWidths) return;
    PanelWidths = widths;
    Place();
}

void TStatusPanels::Place() {
    int x = 0;
    const int h = height();
    for (int i = 0; i < StatusPanelCount; ++i) {
        // A negative width counts as 0, so x never runs backwards: widths 50, -5 and 30 put the
        // panels at 0, 50 and 50.
        const int w = std::max(0, PanelWidths[size_t(i)]);
        Panels[size_t(i)]->setGeometry(x, 0, w, h);
        x += w;
    }
}

QSize TStatusPanels::sizeHint() const { return {200, Panels[0]->sizeHint().height() + 2}; }

void TStatusPanels::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Place();
    emit Resized();
}

}  // namespace orvane
