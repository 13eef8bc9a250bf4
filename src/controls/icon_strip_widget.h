// Pictures cut from an SVG strip of square pictures side by side (a resource
// of data/icons), drawn at the size and pixel ratio each use asks for, so they
// stay sharp on a 2x screen.
#pragma once

#include <QIcon>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace orvane {

class TIconStrip {
  public:
    enum TPaint {
        AsDrawn,  // the strip's own colours
        InText,   // the shapes in the palette's text colour (buttons), so a
                  // dark desktop gets light pictures
    };
    TIconStrip(const QString& resource, int count, TPaint paint = AsDrawn);
    ~TIconStrip();

    bool IsValid() const;
    int Count() const { return Pictures; }
    // A null icon for an index outside the strip or a strip that could not be read.
    QIcon Icon(int index) const;

  private:
    std::shared_ptr<QSvgRenderer> Renderer;
    int Pictures;
    TPaint Paint;
};

}  // namespace orvane
