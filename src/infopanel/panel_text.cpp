#include "infopanel/panel_text.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
// Beyond this an image for the drawing check cannot be made.
constexpr int MaxCheckSide = 32767;

// Every ordered pair of the characters side by side: "a b1 a b2 ... a bn a" for
// each a. Kerning or joining between any two of them moves a glyph here.
const QString& PairProbe() {
    static const QString probe = [] {
        QString s;
        for (QChar a : TPanelText::Characters()) {
            for (QChar b : TPanelText::Characters()) {
                s += a;
                s += b;
            }
            s += a;
        }
        return s;
    }();
    return probe;
}

}  // namespace

const QString& TPanelText::Characters() {
    static const QString chars = QStringLiteral("0123456789:.,=$ ()[]/-bkMs");
    return chars;
}

TPanelText::TPanelText(const QFont& font)
    : Font(font), Plain(!font.underline() && !font.strikeOut() && !font.overline()) {
    for (QChar c : Characters()) Known[c.unicode()] = true;
}

bool TPanelText::Covered(const QString& text) const {
    for (QChar c : text)
        if (c.unicode() >= Known.size() || !Known[c.unicode()]) return false;
    return true;
}

TPanelText::TFace TPanelText::Measure(QPaintDevice* device) const {
    TFace face;
    const QString& probe = PairProbe();
    QTextLayout layout(probe, Font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return face;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return face;  // another font stood in for some
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> at = runs[0].positions();
    if (glyphs.size() != probe.size() || at.size() != probe.size()) return face;
    std::array<bool, 128> seen{};
    for (qsizetype i = 0; i < probe.size(); ++i) {
        const char16_t c = probe[i].unicode();
        if (at[i].y() != at[0].y()) return face;
        const bool last = i + 1 == probe.size();
        const qreal advance = last ? 0 : at[i + 1].x() - at[i].x();
        if (!seen[c]) {
            if (last) return face;
            seen[c] = true;
            face.Glyph[c] = glyphs[i];
            face.Advance[c] = advance;
        } else if (face.Glyph[c] != glyphs[i] || (!last && face.Advance[c] != advance)) {
            return face;
        }
    }
    face.Raw = runs[0].rawFont();
    face.Baseline = at[0].y();
    face.LineHeight = line.height();
    const QFontMetricsF metrics(Font, device);
    for (QChar c : TPanelText::Characters()) {
        face.Overhang[c.unicode()] = std::max<qreal>(0, -metrics.rightBearing(c));
    }
    face.Left = at[0].x();
    face.Usable = face.Raw.isValid();
    face.Run.setRawFont(face.Raw);
    return face;
}

int TPanelText::Width(const QString& text) {
    if (!Covered(text)) return -1;
    if (!MetricsDone) {
        MetricsDone = true;
        Metrics = Measure(nullptr);
        if (Metrics.Usable) {
            qreal sum = 0;
            for (QChar c : PairProbe()) sum += Metrics.Advance[c.unicode()];
            Metrics.Usable = qRound(sum) == QFontMetrics(Font).horizontalAdvance(PairProbe());
        }
    }
    if (!Metrics.Usable) return -1;
    qreal sum = 0;
    for (QChar c : text) sum += Metrics.Advance[c.unicode()];
    return qRound(sum);
}

namespace {

// Where MeasureInk draws each glyph: this far into its picture.
constexpr int InkPad = 8;

bool IsWhole(qreal v) { return v == std::floor(v); }

}  // namespace

QRectF TPanelText::InkAt(const TFace& f, char16_t c, qreal x) {
    if (f.Ink[c].isEmpty()) return QRectF();
    // Moved by whole pixels of the device a glyph is drawn the same; by a
    // fraction, its edge may fall a pixel further either way.
    const qreal shift = x - f.Left;
    const qreal spill = IsWhole(shift * f.InkRatio) ? 0 : 1;
    return f.Ink[c].translated(shift, 0).adjusted(-spill, 0, spill, 0);
}

const TPanelText::TFace* TPanelText::FaceFor(qreal pixelRatio) const {
    for (const TRatioFace& f : Faces)
        if (f.Ratio == pixelRatio) return f.Face.Usable ? &f.Face : nullptr;
    return nullptr;
}

QRect TPanelText::Changed(const QRect& rect, const QString& before, const QString& after,
                          qreal pixelRatio) const {
    if (!Plain || before.isEmpty() || after.isEmpty() || !Covered(before) || !Covered(after))
        return QRect();
    const TFace* f = FaceFor(pixelRatio);
    if (!f) return QRect();
    // Glyphs before the first difference stand where they stood. Those after
    // the last one do too when what lies between moves them by nothing.
    qsizetype first = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (first < shorter && before[first] == after[first]) ++first;
    if (first == before.size() && first == after.size()) return QRect();
    qsizetype same = 0;  // from the end
    while (same < shorter - first &&
           before[before.size() - 1 - same] == after[after.size() - 1 - same])
        ++same;
    qreal lead = f->Left;
    for (qsizetype i = 0; i < first; ++i) lead += f->Advance[before[i].unicode()];
    QRectF ink;
    // Takes in the ink of a text's glyphs from the first that differs to end;
    // gives where the glyph after them stands.
    auto reach = [&](const QString& text, qsizetype end) {
        qreal x = lead;
        for (qsizetype i = first; i < end; ++i) {
            const char16_t c = text[i].unicode();
            ink |= InkAt(*f, c, x);
            x += f->Advance[c];
        }
        return x;
    };
    const qreal endBefore = reach(before, before.size() - same);
    if (reach(after, after.size() - same) != endBefore) {
        // What follows moved: it all changes, to the ink of the last glyph.
        reach(before, before.size());
        reach(after, after.size());
    }
    if (ink.isNull()) return QRect();  // blanks only, or a text that was never measured
    const int from = rect.left() + int(std::floor(ink.left()));
    const int to = rect.left() + int(std::ceil(ink.right()));
    return QRect(QPoint(from, rect.top()), QPoint(to, rect.bottom()));
}

void TPanelText::MeasureInk(TFace& f, qreal pixelRatio) const {
    // Each glyph drawn alone where the first of a text stands, in a rectangle at
    // (InkPad, InkPad): its pixels tell where its ink falls.
    f.InkRatio = pixelRatio;
    QGlyphRun run;
    run.setRawFont(f.Raw);
    for (QChar ch : Characters()) {
        const char16_t c = ch.unicode();
        const QSizeF size(f.Left + f.Advance[c] + f.Overhang[c] + 2 * InkPad,
                          f.LineHeight + 2 * InkPad);
        QImage image(int(std::ceil(size.width() * pixelRatio)),
                     int(std::ceil(size.height() * pixelRatio)), QImage::Format_RGB32);
        if (image.isNull()) continue;
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::white);
        run.setGlyphIndexes({f.Glyph[c]});
        run.setPositions({QPointF(f.Left, f.Baseline)});
        {
            QPainter p(&image);
            p.setPen(Qt::black);
            p.drawGlyphRun(QPointF(InkPad, InkPad), run);
        }
        int top = image.height(), bottom = -1, left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // In the rectangle's coordinates, whole pixels of the device outward.
        if (bottom >= 0)
            f.Ink[c] = QRectF(
                QPointF(left / pixelRatio - InkPad, top / pixelRatio - InkPad),
                QPointF((right + 1) / pixelRatio - InkPad, (bottom + 1) / pixelRatio - InkPad));
    }
}

bool TPanelText::Draw(QPainter& painter, const QRect& rect, const QString& text, qreal pixelRatio,
                      const QRect* only) {
    if (!Plain || text.isEmpty() || !Covered(text) || !(pixelRatio > 0)) return false;
    auto face = std::find_if(Faces.begin(), Faces.end(),
                             [pixelRatio](const TRatioFace& f) { return f.Ratio == pixelRatio; });
    // Drawn as Qt draws a text in a rectangle: clipped to it unless its line fits.
    auto draw = [this](QPainter& p, const QRect& place, TFace& f, const QString& chars,
                       const QRect* part) {
        Indexes.resize(chars.size());
        Positions.resize(chars.size());
        qreal x = f.Left;
        // Where the ink falls, as measured: a glyph may stand a fraction of a pixel
        // apart from where it was measured, never higher or lower.
        QRectF ink;
        int count = 0;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const char16_t c = chars[i].unicode();
            const QRectF glyph = InkAt(f, c, x);
            ink |= glyph;
            // A glyph whose ink stays out of the part painted would be clipped away.
            if (!part || (!glyph.isNull() && place.left() + glyph.right() > part->left() &&
                          place.left() + glyph.left() < part->left() + part->width())) {
                Indexes[count] = f.Glyph[c];
                Positions[count] = QPointF(x, f.Baseline);
                ++count;
            }
            x += f.Advance[c];
        }
        if (count == 0) return;
        // Not copied: a run of its own per text would cost more than drawing it.
        f.Run.setRawData(Indexes.constData(), Positions.constData(), count);
        // The line's natural width, as Qt measures it: the last glyph's ink counts.
        const qreal width = x - f.Left + f.Overhang[chars.back().unicode()];
        bool clip = !QRectF(place).contains(QRectF(place.left(), place.top(), width, f.LineHeight));
        if (clip) {
            // A clip that cuts off no ink changes no pixel, and costs the painter one of its own.
            // The ink stands as measured where the place, like the picture measured, starts
            // on a whole pixel of the device; elsewhere it may fall a pixel further.
            const qreal r = f.InkRatio;
            if (!IsWhole(place.left() * r) || !IsWhole(place.top() * r) || !IsWhole(InkPad * r))
                ink.adjust(-1, -1, 1, 1);
            clip = ink.isNull() || !QRectF(place).contains(ink.translated(place.topLeft()));
        }
        // Without a clip of its own the painter needs no saving: the clip is set and let go.
        const bool save = clip && p.hasClipping();
        if (save) p.save();
        if (clip) p.setClipRect(place, Qt::IntersectClip);
        p.drawGlyphRun(place.topLeft(), f.Run);
        if (save)
            p.restore();
        else if (clip)
            p.setClipping(false);
    };
    if (face == Faces.end()) {
        TRatioFace made;
        made.Ratio = pixelRatio;
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDevicePixelRatio(pixelRatio);
        made.Face = Measure(&device);
        if (made.Face.Usable) {
            // The glyphs drawn as a run must come out as Qt draws the text.
            const QString& probe = Characters();
            const QFontMetrics metrics(Font, &device);
            const QSize size(metrics.horizontalAdvance(probe) + 8, metrics.height() + 4);
            const int w = int(std::ceil(size.width() * pixelRatio));
            const int h = int(std::ceil(size.height() * pixelRatio));
            bool same = false;
            if (w <= MaxCheckSide && h <= MaxCheckSide) {
                QImage byText(w, h, QImage::Format_RGB32), byRun(w, h, QImage::Format_RGB32);
                for (QImage* image : {&byText, &byRun}) {
                    image->setDevicePixelRatio(pixelRatio);
                    image->fill(Qt::white);
                }
                const QRect place(1, 0, size.width() - 1, size.height());
                {
                    QPainter p(&byText);
                    p.setFont(Font);
                    p.setPen(Qt::black);
                    p.drawText(place, Flags, probe);
                }
                {
                    QPainter p(&byRun);
                    p.setPen(Qt::black);
                    draw(p, place, made.Face, probe, nullptr);
                }
                same = !byText.isNull() && byText == byRun;
            }
            made.Face.Usable = same;
        }
        if (made.Face.Usable) MeasureInk(made.Face, pixelRatio);
        Faces.push_back(std::move(made));
        face = Faces.end() - 1;
    }
    if (!face->Face.Usable) return false;
    draw(painter, rect, face->Face, text, only);
    return true;
}

}  // namespace orvane
