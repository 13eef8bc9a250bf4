// orvanectl cost: the cost of a span of time or of traffic under the stored
// price rules, or under rule strings from a file.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "util/date_time.h"

namespace orvane {

class TPriceRules;

// "cost --entry NAME --kind 0..4 --start "YYYY-MM-DD HH:MM:SS" (--seconds N |
// --bytes N) [--rules FILE]". Time is priced as a new span, not yet in the log.
int CostCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// Reads the rule strings of a file, one a line; blank lines are passed over and
// damaged ones reported on err and skipped. False when the file cannot be read.
bool LoadRuleFile(const QString& fileName, TPriceRules& rules, QTextStream& err);

// "YYYY-MM-DD HH:MM:SS" (or with a "T"), also without seconds or time; false otherwise.
bool ReadIsoDateTime(const QString& text, TDateTime* value);

}  // namespace orvane
