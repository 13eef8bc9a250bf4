// The diagnostic trace (errlog.txt in the home folder), written only with /L.
#pragma once

#include <QString>

namespace orvane {

// Switches the trace on with a file, or off with an empty name.
void SetDiagnosticLog(const QString& fileName);
bool DiagnosticMode();
// Appends "<date> <time> text" and CR LF; an empty text writes an empty line.
// Never fails: a file that cannot be written is passed over.
void WriteDiagnosticLine(const QString& text = QString());
// "label: step", when the trace is on.
void WriteDiagnosticStep(const QString& label, int step);

}  // namespace orvane
