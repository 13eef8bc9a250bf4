// Names for screen readers of the controls that show no caption of their own:
// edits, lists, trees, time pickers and buttons with only a picture.
#pragma once

class QWidget;

namespace orvane {

// Each such control of the window (its dialogs left out) takes the caption of
// the label that names it (its buddy), without "&" and the closing ":", else
// its hint. Run again after every translation of the window.
void NameForScreenReaders(QWidget* window);

}  // namespace orvane
