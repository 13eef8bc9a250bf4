// A label that stands for an address: underlined in the palette's link
// colour, red under the mouse, with the hand cursor and its address as tool
// tip. A click, Enter or Space opens it (Clicked); it takes the focus from
// the keyboard, and its context menu is the owner's.
#pragma once

#include <QColor>
#include <QLabel>

class QAccessibleInterface;

namespace orvane {

// The colour, lightened or darkened just so far that it reads on the ground
// (a contrast of 4.5 to 1).
QColor ReadableOn(const QColor& text, const QColor& ground);

class TLinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TLinkLabel(const QString& caption, QWidget* parent = nullptr);

    const QString& Address() const { return Target; }
    // Also the tool tip.
    void SetAddress(const QString& address);
    bool Hovered() const { return UnderMouse; }
    // The colour the caption is drawn in now.
    QColor TextColor() const;
    // What a click does; a screen reader's press comes here too.
    void Activate() { emit Clicked(); }

    // A screen reader reads it as a link it can press; installed once as an
    // accessibility factory.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

  signals:
    void Clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void ShowColor();

    QString Target;
    bool UnderMouse = false;
    bool Coloring = false;
};

}  // namespace orvane
