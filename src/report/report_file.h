// The report on the disk: report.htm written whole or not at all, and the
// style sheet it links beside it.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/safe_file.h"

namespace orvane {

inline constexpr char ReportHtmlName[] = "report.htm";
inline constexpr char ReportCssName[] = "report.css";

// Copies report.css into the folder from the data folder (the home folder's
// copy first) when nothing stands at its name there; a file there stays as it
// is. False when a copy was needed and could not be made.
bool ProvideStyleSheet(const QString& folder);

class TReportWriter;
class TZuLog;
struct TReportFilter;

// Writes the document aside and renames it over the old file only when whole,
// then provides the style sheet beside it (a missing one does not fail the
// report). False, with the error, when the document could not be written.
bool SaveReport(const QString& fileName, const QByteArray& html, TFileError* error);
// The same, written by the writer straight into the file.
bool SaveReport(const QString& fileName, TReportWriter& writer, const TZuLog& log,
                const std::vector<uint32_t>& rows, const TReportFilter& filter, TFileError* error);

}  // namespace orvane
