// Moving records between the log and plain text files in the log's own line
// layout: the export of the rows a list shows, and the import that appends a
// file's records to the log and saves it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "browser/record_totals.h"
#include "platform/safe_file.h"
#include "util/date_time.h"

namespace orvane {

class TZuLog;

// "[*Exported <now>*]", the date-time in the log's form.
QString ExportLine(const TZuLog& log, TDateTime now);

struct TExportResult {
    int Count = 0;  // records written
    bool Ok = false;
    TFileError Error;
};
// The export line, then a line end and the line of each record at these log
// indexes, in this order, in the log's date form; no line end at the end. The
// file is written aside and takes the old one's place only when whole; a new
// file is the user's alone, an existing one keeps its rights.
TExportResult ExportRecords(const TZuLog& log, const std::vector<uint32_t>& rows,
                            const QString& fileName, TDateTime now);

// The rows (log indexes in list order) an export or a report of the list
// takes: the selected ones when the list has the focus, else all of them.
std::vector<uint32_t> RowsConcerned(const std::vector<uint32_t>& rows, bool listHasFocus,
                                    const std::vector<TRowRange>& selected);

struct TImportResult {
    int Count = 0;            // records appended and saved
    bool Saved = false;       // the log file holds the log with them
    bool ReadFailed = false;  // the file could not be read to its end (the log told)
    bool Refused = false;     // the log was not read whole: nothing was imported
};

// Appends the records of the file (read in the file's own date form) to the
// log, makes the backups and saves the log in its form. When the save fails
// the records go again, so the log holds exactly what its file holds and a
// later import brings no duplicates; Count is then 0. The log's boxes tell
// what failed.
TImportResult ImportRecords(TZuLog& log, const QString& fileName);

// The same with no box shown: what the boxes would have said is in Problem,
// one line.
struct TQuietImport {
    TImportResult Result;
    QString Problem;
};
TQuietImport ImportRecordsQuietly(TZuLog& log, const QString& fileName);

}  // namespace orvane
