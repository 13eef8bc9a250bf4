// Message texts by key. The language list installs itself as the source; until
// one is installed every key reads "???".
#pragma once

#include <QString>
#include <functional>

namespace orvane {

using TMessageSource = std::function<QString(const QString& key)>;

QString Message(const QString& key);
TMessageSource SetMessageSource(TMessageSource source);

inline const QString MissingText = QStringLiteral("???");

}  // namespace orvane
