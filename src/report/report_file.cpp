#include "report/report_file.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "util/paths.h"

namespace orvane {

bool ProvideStyleSheet(const QString& folder) {
    const QString target = folder + u'/' + QLatin1String(ReportCssName);
    if (CheckFileName(target).Fault != TFileFault::Missing) return true;
    const QString source = DataFile(QLatin1String(ReportCssName));
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) return true;
    TFileError error;
    const std::unique_ptr<QFile> in = OpenForReading(source, &error);
    if (!in) return false;
    const QByteArray css = in->readAll();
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

}  // namespace orvane
