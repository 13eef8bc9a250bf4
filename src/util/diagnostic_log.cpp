/*
 * Appends time-stamped UTF-8 lines to a file whose name is also the switch: while it is empty,
 * nothing is written.
 */
#include "util/diagnostic_log.h"

#include <QFile>

#include "util/clock.h"

namespace orvane {

namespace {
// Built on first call, so it is ready even for callers running during static initialisation.
QString& LogFileName() {
    static QString name;
    return name;
}
}  // namespace

void SetDiagnosticLog(const QString& fileName) { LogFileName() = fileName; }

bool DiagnosticMode() { return !LogFileName().isEmpty(); }

void WriteDiagnosticLine(const QString& text) {
    if (!DiagnosticMode()) return;
    QString line;
    // An empty text gives a bare line break, with no time.
    if (!text.isEmpty()) line = DateTimeToText(Clock().Now()) + u' ' + text;
    line += QStringLiteral("\r\n");
    QFile file(LogFileName());
    // A folder that cannot be written must never stop the program.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // The destructor closes the file, so no handle stays open between lines.
    file.write(line.toUtf8());
}

void WriteDiagnosticStep(const QString& label, int step) {
    if (DiagnosticMode()) WriteDiagnosticLine(label + QStringLiteral(": ") + QString::number(step));
}

}  // namespace orvane
