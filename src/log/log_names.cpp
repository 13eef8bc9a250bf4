#include "log/log_names.h"

#include "log/log_record.h"

namespace orvane {

QString CleanLogText(const QString& text) {
    QString clean = text;
    for (QChar& c : clean) {
        if (c == u',')
            c = QChar(LogCommaReplacement);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return clean.trimmed();
}

QString CleanLogName(const QString& name) {
    const QString clean = CleanLogText(name);
    return clean.isEmpty() ? QString::fromLatin1(UnknownName) : clean;
}

}  // namespace orvane
