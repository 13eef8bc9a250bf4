#include "controls/zu_num_edit_widget.h"

#include <QApplication>
#include <QValidator>

#include "util/numbers.h"

namespace orvane {

// The filter of inserted text. Qt checks every change of the text here, typed,
// pasted, dropped or composed, and takes the text back as this leaves it; text
// set by the program (not a change by the user) passes as it is.
class TNumValidator : public QValidator {
  public:
    explicit TNumValidator(TZuNumEdit* edit) : QValidator(edit), Edit(edit) {}
    State validate(QString& input, int& pos) const override {
        if (!Edit->isModified()) return Acceptable;
        Edit->Format.DecimalPoint = LocaleDecimalPoint();
        input = FilterNumChange(Edit->Accepted, input, &pos, Edit->Format);
        // Nothing taken: the change is undone as a whole.
        return input == Edit->Accepted && input != Edit->text() ? Invalid : Acceptable;
    }

  private:
    TZuNumEdit* Edit;
};

namespace {
constexpr int DesignWidth = 65;
}

TZuNumEdit::TZuNumEdit(QWidget* parent) : QLineEdit(parent) {
    Format.DecimalPoint = LocaleDecimalPoint();
    setValidator(new TNumValidator(this));
    connect(this, &QLineEdit::textChanged, this, &TZuNumEdit::TextChanged);
    SetShownText(QStringLiteral("0"));
}

QSize TZuNumEdit::sizeHint() const { return QSize(DesignWidth, QLineEdit::sizeHint().height()); }

void TZuNumEdit::SetShownText(const QString& text) {
    if (text == QLineEdit::text()) return;
    setText(text);
}

void TZuNumEdit::TextChanged(const QString& text) {
    Accepted = text;
    if (Format.IntNumber) {
        IntValue = RadixToInt(text, Format.Radix);
        RealValue = IntValue;
    } else {
        double v = 0;
        RealValue = ReadNumReal(text, LocaleDecimalPoint(), &v) ? v : 0.0;
        IntValue = TruncatedToInt(RealValue);
    }
    emit Change();
}

void TZuNumEdit::SetAsInteger(int32_t value) {
    IntValue = value;
    RealValue = value;
    SetShownText(NumIntText(value, Format.Radix));
}

void TZuNumEdit::SetAsDouble(double value) {
    RealValue = value;
    if (Format.IntNumber) {
        SetAsInteger(TruncatedToInt(value));
        return;
    }
    SetShownText(NumRealText(value, LocaleDecimalPoint()));
}

void TZuNumEdit::Reformat() {
    if (Format.IntNumber)
        SetAsInteger(IntValue);
    else
        SetAsDouble(RealValue);
}

void TZuNumEdit::SetIntNumber(bool on) {
    if (on == Format.IntNumber) return;
    Format.IntNumber = on;
    Reformat();
}

void TZuNumEdit::SetLeadingZero(bool on) {
    if (on == Leading) return;
    Leading = on;
    Reformat();
}

void TZuNumEdit::SetRadix(int radix) {
    if (radix == Format.Radix || !(radix == 2 || radix == 8 || radix == 10 || radix == 16)) return;
    Format.Radix = radix;
    Reformat();
}

void SetFaceColor(QWidget* widget, bool face) {
    if (!widget) return;
    // From the application's palette, so a dark desktop gives dark faces.
    const QPalette standard = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base,
                         standard.color(group, face ? QPalette::Window : QPalette::Base));
    widget->setPalette(palette);
}

}  // namespace orvane
