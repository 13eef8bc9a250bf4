#include "platform/diagnostic_log.h"

#include <cstdio>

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
// Why the last lines could not be written, and how many were lost since the
// last one that was.
struct TLostLines {
    QString Reason;
    int Count = 0;
};
TLostLines& Lost() {
    static TLostLines lost;
    return lost;
}

bool Append(const QString& line, TFileError* error) {
    return AppendToFile(LogFileName(), line.toUtf8(), error);
}
}  // namespace

void SetDiagnosticLog(const QString& fileName, const TClock& clock) {
    LogFileName() = fileName;
    LogClock() = &clock;
    Lost() = TLostLines();
}

void StopDiagnosticLog() {
    LogFileName().clear();
    LogClock() = nullptr;
    Lost() = TLostLines();
}

bool DiagnosticMode() { return !LogFileName().isEmpty() && LogClock(); }

void WriteDiagnosticLine(const QString& text) {
    if (!DiagnosticMode()) return;
    const QString stamp = DateTimeToText(LogClock()->Now()) + u' ';
    QString line;
    if (!text.isEmpty()) line = stamp + text;
    line += QStringLiteral("\r\n");
    TLostLines& lost = Lost();
    // Lines that were lost are noted where they should have been, once the
    // file can be written again.
    if (lost.Count > 0)
        line.prepend(stamp + QStringLiteral("%1 lines were not written here: %2\r\n")
                                 .arg(lost.Count)
                                 .arg(lost.Reason));
    // A folder that cannot be written, or a link or FIFO put in the file's
    // place, must never stop the program: the line is passed over, and that
    // is said once on standard error, since /L asked for the trace.
    TFileError error;
    if (Append(line, &error)) {
        lost = TLostLines();
        return;
    }
    ++lost.Count;
    const QString reason =
        error.Fault == TFileFault::Refused ? QStringLiteral("it ") + error.Reason : error.Reason;
    if (reason == lost.Reason) return;
    lost.Reason = reason;
    std::fprintf(stderr, "orvane: the diagnostic log %s is not written: %s\n",
                 qUtf8Printable(LogFileName()), qUtf8Printable(reason));
}

void WriteDiagnosticStep(const QString& label, int step) {
    if (DiagnosticMode()) WriteDiagnosticLine(label + QStringLiteral(": ") + QString::number(step));
}

}  // namespace orvane
