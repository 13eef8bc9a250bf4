/*
 * Puts a finished report on the disk and makes sure a style sheet lies in the same folder. Both
 * save functions write the document first and turn to the style sheet after that succeeded; its
 * own failure is ignored. One takes the whole document as bytes, the other lets the report writer
 * feed the file piece by piece.
 */
#include "report/report_file.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "report/report_writer.h"
#include "util/paths.h"

namespace orvane {

bool ProvideStyleSheet(const QString& folder) {
    const QString target = folder + u'/' + QLatin1String(ReportCssName);
    if (CheckFileName(target).Fault != TFileFault::Missing) return true;
    const QString source = DataFile(QLatin1String(ReportCssName));
    // When the data file is the missing target itself there is nothing to copy from, and this
    // counts as success.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) return true;
    TFileError error;
    const std::unique_ptr<QFile> in = OpenForReading(source, &error);
    if (!in) return false;
    const QByteArray css = in->readAll();
    // readAll() returns what it got even after a read error; without this check a truncated style
    // sheet could be saved.
    if (in->error() != QFileDevice::NoError) return false;
    return SaveFile(target, css, &error, TSafeSave::KeepExisting);
}

bool SaveReport(const QString& fileName, const QByteArray& html, TFileError* error) {
    TFileError failure;
    if (!SaveFile(fileName, html, &failure, TSafeSave::KeepExisting)) {
        if (error) *error = failure;
        return false;
    }
    ProvideStyleSheet(QFileInfo(fileName).absolutePath());
    return true;
}

bool SaveReport(const QString& fileName, TReportWriter& writer, const TZuLog& log,
                const std::vector<uint32_t>& rows, const TReportFilter& filter, TFileError* error) {
    TSafeSave file(fileName, TSafeSave::KeepExisting);
    // The chain stops at the first failure, so Commit() is reached only after the writer has
    // delivered its last piece. A failed file.Write() returns false to the writer, which then
    // stops.
    const bool ok = file.Open() && writer.Write(log, rows, filter, [&file](QByteArrayView bytes) {
        return file.Write(bytes);
    }) && file.Commit();
    if (!ok) {
        if (error) *error = file.Error();
        return false;
    }
    ProvideStyleSheet(QFileInfo(fileName).absolutePath());
    return true;
}

}  // namespace orvane
