/*
 * Turns one SVG strip into separate icons that are rendered afresh for each size, pixel ratio and
 * mode. TIconStrip loads the file once and hands its renderer, by shared pointer, to an icon
 * engine for each icon asked for. The engine's paint and pixmap calls meet in Render, which points
 * the shared renderer at one picture and then puts its view box back.
 */
#include "controls/icon_strip_widget.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>

// The resources of a static library come in only when asked for by name.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace orvane {

namespace {

class TStripIconEngine : public QIconEngine {
  public:
    TStripIconEngine(std::shared_ptr<QSvgRenderer> renderer, int index, int count,
                     TIconStrip::TPaint paint)
        : Renderer(std::move(renderer)), Index(index), Count(count), Paint(paint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, Render(rect.size(), ratio, mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QPixmap pixmap = QPixmap::fromImage(Render(size, scale, mode));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    // The pictures are square, so the shorter side decides: 24 by 16 gives 16 by 16.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(32, 32)};
    }
    // The copy shares the renderer through the shared pointer; the SVG is not parsed again.
    QIconEngine* clone() const override { return new TStripIconEngine(*this); }
    bool isNull() override { return !Renderer || !Renderer->isValid(); }

  private:
    // Draws one picture into a square image in device pixels: a size of 16 by 20 at scale 1.5
    // gives a side of 24. The image is at least 1 by 1, so it can be filled even for an empty
    // size, and stays transparent when there is nothing to draw.
    QImage Render(const QSize& size, qreal scale, QIcon::Mode mode) const {
        const int side = int(std::lround(std::min(size.width(), size.height()) * scale));
        QImage image(std::max(side, 1), std::max(side, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (!Renderer || !Renderer->isValid() || side <= 0) return image;
        {
            // The inner block ends this painter before the image is read or replaced below.
            QPainter p(&image);
            const QRectF box = Renderer->viewBoxF();
            const qreal w = box.width() / Count;
            // Narrows the view to one picture: in a strip 64 wide with 4 pictures, index 2 starts
            // at 32 and is 16 wide. The full box must be restored after rendering, because other
            // icons use the same renderer and compute their slice from it.
            Renderer->setViewBox(QRectF(box.x() + w * Index, box.y(), w, box.height()));
            Renderer->render(&p, QRectF(0, 0, side, side));
            Renderer->setViewBox(box);
            if (Paint == TIconStrip::InText) {
                // SourceIn keeps the alpha of the drawn shapes and replaces their colour, so
                // smooth edges survive.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                const QPalette palette = QGuiApplication::palette();
                p.fillRect(image.rect(), palette.color(mode == QIcon::Disabled ? QPalette::Disabled
                                                                               : QPalette::Active,
                                                       QPalette::ButtonText));
            }
        }
        // InText has already taken the palette's disabled colour, so only pictures in their own
        // colours are faded.
        if (mode == QIcon::Disabled && Paint == TIconStrip::AsDrawn) {
            QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(0.4);
            p.drawImage(0, 0, image);
            image = faded;
        }
        // Set last: an earlier ratio would scale the painter's coordinates, which are device
        // pixels here.
        image.setDevicePixelRatio(scale);
        return image;
    }

    std::shared_ptr<QSvgRenderer> Renderer;
    int Index;
    int Count;
    TIconStrip::TPaint Paint;
};

}  // namespace

TIconStrip::TIconStrip(const QString& resource, int count, TPaint paint)
    : Pictures(count), Paint(paint) {
    InitIconResources();
    QFile file(resource);
    // A file that does not open leaves the renderer null and one that does not parse leaves it
    // invalid; IsValid covers both.
    if (file.open(QIODevice::ReadOnly)) Renderer = std::make_shared<QSvgRenderer>(file.readAll());
}

TIconStrip::~TIconStrip() = default;

bool TIconStrip::IsValid() const { return Renderer && Renderer->isValid(); }

QIcon TIconStrip::Icon(int index) const {
    if (!IsValid() || index < 0 || index >= Pictures) return QIcon();
    // The QIcon owns the engine, and the engine shares the renderer, so an icon may outlive the
    // strip.
    return QIcon(new TStripIconEngine(Renderer, index, Pictures, Paint));
}

}  // namespace orvane
