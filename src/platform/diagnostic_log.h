// The diagnostic trace (errlog.txt in the home folder), written only with /L.
#pragma once

#include <QString>

namespace orvane {

class TClock;

// Switches the trace on with a file and the clock its lines are dated by (not
// owned; it must outlive the trace).
void SetDiagnosticLog(const QString& fileName, const TClock& clock);
void StopDiagnosticLog();
bool DiagnosticMode();
// Appends "<date> <time> text" and CR LF; an empty text writes an empty line.
// Never fails: a file that cannot be written (a symlink, a FIFO, a folder that
// cannot be written) is passed over. Its reason is said once on standard
// error, and the count of lines lost goes into the file once it takes lines
// again.
void WriteDiagnosticLine(const QString& text = QString());
// "label: step", when the trace is on.
void WriteDiagnosticStep(const QString& label, int step);

}  // namespace orvane
