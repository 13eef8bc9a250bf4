/*
 * Writes log records out as lines of a text file and brings such a file's records into the log. An
 * export collects lines in a byte buffer, passes it on in pieces and commits at the end. An import
 * appends, backs up and saves the log; if the log still counts as modified afterwards, the
 * appended records are taken out again. The quiet import wraps the same steps and turns the
 * collected message boxes into one line of text.
 */
#include "report/log_exchange.h"

#include <QStringList>
#include <numeric>

#include "log/zu_log.h"
#include "util/message_box.h"

namespace orvane {

namespace {

const QString RefusedText = QStringLiteral(
    "The log could not be read whole, so nothing is imported into it: a save would lose the "
    "records not read.");

}  // namespace

QString ExportLine(const TZuLog& log, TDateTime now) {
    return QStringLiteral("[*Exported ") + log.DateForm().Text(now) + QStringLiteral("*]");
}

TExportResult ExportRecords(const TZuLog& log, const std::vector<uint32_t>& rows,
                            const QString& fileName, TDateTime now) {
    constexpr qsizetype Piece = 1 << 18;
    TExportResult result;
    TSafeSave file(fileName, TSafeSave::KeepExisting);
    bool ok = file.Open();
    QByteArray bytes = ExportLine(log, now).toUtf8();
    const TRecordView records = log.Records();
    int count = 0;
    for (const uint32_t index : rows) {
        if (!ok) break;
        // An index past the log's end is skipped and not counted, so Count can be lower than the
        // number of rows given.
        if (qsizetype(index) >= records.size()) continue;
        records[index]->AppendLineTo(bytes, log.DateForm());
        ++count;
        // A full piece is 262144 bytes; the remainder, or the export line alone when there are no
        // rows, is written after the loop.
        if (bytes.size() >= Piece) {
            ok = file.Write(bytes);
            bytes.clear();
        }
    }
    result.Ok = ok && file.Write(bytes) && file.Commit();
    if (result.Ok)
        result.Count = count;
    else
        result.Error = file.Error();
    return result;
}

std::vector<uint32_t> RowsConcerned(const std::vector<uint32_t>& rows, bool listHasFocus,
                                    const std::vector<TRowRange>& selected) {
    if (!listHasFocus) return rows;
    std::vector<uint32_t> taken;
    // Both ends of a range belong to it, hence the + 1: First 2 and Last 4 take three rows.
    for (const TRowRange& r : NormalRanges(selected, int(rows.size())))
        taken.insert(taken.end(), rows.begin() + r.First, rows.begin() + r.Last + 1);
    return taken;
}

TImportResult ImportRecords(TZuLog& log, const QString& fileName) {
    TImportResult result;
    if (log.FileProtected()) {
        result.Refused = true;
        return result;
    }
    // These three values must be read before the import, as the rollback below restores from them.
    const int before = log.Count();
    const QString header = log.Header();
    const bool wasModified = log.Modified();
    const int taken = log.ImportFile(fileName);
    result.ReadFailed = log.LastLoadFailed();
    log.BackupLog();
    log.Save();
    result.Saved = !log.Modified();
    if (result.Saved) {
        result.Count = taken;
        return result;
    }
    // The file holds the log as it was: so does memory again.
    std::vector<int> appended(size_t(qMax(0, log.Count() - before)));
    // With 100 records before and 103 now, this yields 100, 101 and 102, the positions of the new
    // records at the end.
    std::iota(appended.begin(), appended.end(), before);
    appended.resize(size_t(qMin(qsizetype(taken), qsizetype(appended.size()))));
    log.RemoveAt(appended);
    log.SetHeader(header);
    // Set last, so it overrides whatever the two calls above do to the flag.
    log.SetModified(wasModified);
    return result;
}

TQuietImport ImportRecordsQuietly(TZuLog& log, const QString& fileName) {
    TQuietImport quiet;
    QList<TMessageBoxRequest> boxes;
    {
        TDeferredMessageBoxes deferred;
        quiet.Result = ImportRecords(log, fileName);
        boxes = deferred.Take();
    }
    QStringList problems;
    // A refusal returns before the log is touched and raises no box, so its text is added here.
    if (quiet.Result.Refused) problems << RefusedText;
    for (const TMessageBoxRequest& box : std::as_const(boxes)) {
        QString text = box.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\r', u' ');
        text.replace(u'\n', u' ');
        problems << text.simplified();
    }
    quiet.Problem = problems.join(QStringLiteral(" "));
    return quiet;
}

}  // namespace orvane
