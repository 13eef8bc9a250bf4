// orvanectl totals: a month of the log per connection and user, with the
// telephone and connection time, the bytes and their costs.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace orvane {

// "totals [--month YYYY-MM] [--tsv | --json]": the current month unless given.
// Aligned columns when out is a terminal, tab-separated ones otherwise.
int TotalsCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace orvane
