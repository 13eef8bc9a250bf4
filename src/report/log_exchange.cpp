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

QByteArray ExportBytes(const TZuLog& log, const std::vector<uint32_t>& rows, TDateTime now) {
    QByteArray bytes = ExportLine(log, now).toUtf8();
    const TRecordView records = log.Records();
    for (const uint32_t index : rows)
        if (qsizetype(index) < records.size()) records[index]->AppendLineTo(bytes, log.DateForm());
    return bytes;
}

TExportResult ExportRecords(const TZuLog& log, const std::vector<uint32_t>& rows,
                            const QString& fileName, TDateTime now) {
    TExportResult result;
    const QByteArray bytes = ExportBytes(log, rows, now);
    result.Ok = SaveFile(fileName, bytes, &result.Error, TSafeSave::KeepExisting);
    if (result.Ok)
        for (const uint32_t index : rows) result.Count += qsizetype(index) < log.Count() ? 1 : 0;
    return result;
}

std::vector<uint32_t> RowsConcerned(const std::vector<uint32_t>& rows, bool listHasFocus,
                                    const std::vector<TRowRange>& selected) {
    if (!listHasFocus) return rows;
    std::vector<uint32_t> taken;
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
    std::iota(appended.begin(), appended.end(), before);
    appended.resize(size_t(qMin(qsizetype(taken), qsizetype(appended.size()))));
    log.RemoveAt(appended);
    log.SetHeader(header);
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
