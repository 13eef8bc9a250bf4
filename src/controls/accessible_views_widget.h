// What a screen reader sees of the controls where Qt's own view of them
// falls short on Linux.
#pragma once

class QComboBox;
class QSplitter;

namespace orvane {

// On Linux Qt names a combo box after its current entry, whatever name it was
// given, so a screen reader reads only the value. The box given reports its
// accessible name as its name (its entry while it has none) and its entry as
// its value. Call it before anything asks for the box's accessible view.
void KeepComboBoxName(QComboBox* box);

// A splitter's handles answer only the mouse, and nothing names them: a
// screen reader does not see them. Call it before anything asks for the
// splitter's accessible view.
void HideSplitterHandles(QSplitter* splitter);

}  // namespace orvane
