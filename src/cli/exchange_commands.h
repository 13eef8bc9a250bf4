// orvanectl report, export and import: the HTML report and the exchange of
// records without a window, with the writers the program itself uses.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace orvane {

// "report [--from DATE] [--to DATE] [--connection C] [--user U] [-o FILE]":
// the records that pass, in log order, with the report columns and the CSS2
// option of the settings; report.htm in the home folder unless -o names a file.
int ReportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// "export [--from DATE] [--to DATE] [--connection C] [--user U] FILE": every
// record, or those that pass, in log order.
int ExportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// "import FILE": appends the file's records to the log, with the backups and
// the save. A running Orvane is handed the file and imports it itself; when
// none runs, the import holds Orvane's run lock and its home folder's lock
// while it writes; when an Orvane of another session holds the latter, nothing
// is imported.
int ImportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace orvane
