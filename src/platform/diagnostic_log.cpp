#include "platform/diagnostic_log.h"

#include "platform/safe_file.h"
#include "util/clock.h"

namespace orvane {

namespace {
QString& LogFileName() {
    static QString name;
    return name;
}
const TClock*& LogClock() {
    static const TClock* clock = nullptr;
    return clock;
}
}  // namespace

void SetDiagnosticLog(const QString& fileName, const TClock& clock) {
    LogFileName() = fileName;
    LogClock() = &clock;
}

void StopDiagnosticLog() {
    LogFileName().clear();
    LogClock() = nullptr;
}

bool DiagnosticMode() { return !LogFileName().isEmpty() && LogClock(); }

void WriteDiagnosticLine(const QString& text) {
    if (!DiagnosticMode()) return;
    QString line;
    if (!text.isEmpty()) line = DateTimeToText(LogClock()->Now()) + u' ' + text;
    line += QStringLiteral("\r\n");
    // A folder that cannot be written, or a link or FIFO put in the file's
    // place, must never stop the program: the line is passed over.
    AppendToFile(LogFileName(), line.toUtf8(), nullptr);
}

void WriteDiagnosticStep(const QString& label, int step) {
    if (DiagnosticMode()) WriteDiagnosticLine(label + QStringLiteral(": ") + QString::number(step));
}

}  // namespace orvane
