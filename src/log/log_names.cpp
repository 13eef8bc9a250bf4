#include "log/log_names.h"

#include <algorithm>

#include "log/log_record.h"
#include "log/zu_log.h"

namespace orvane {

QString CleanLogText(const QString& text) {
    auto bad = [](QChar c) { return c == u',' || c.unicode() < 0x20 || c.unicode() == 0x7f; };
    // Most names are clean already, and are checked every tick: kept as they are.
    if (std::none_of(text.cbegin(), text.cend(), bad) &&
        (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace())))
        return text;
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

void TNameList::Add(const QString& name) {
    if (name.isEmpty() || Seen.contains(name)) return;
    Seen.insert(name);
    List.append(name);
}

void TNameList::AddLogNames(const TZuLog& log, TLogText TLogRecord::*field) {
    // Records share one text per name, so a run of one name costs no lookup.
    const QChar* last = nullptr;
    for (const TLogRecord* record : log.Records()) {
        if (!record || (record->*field).constData() == last) continue;
        last = (record->*field).constData();
        Add(record->*field);
    }
}

}  // namespace orvane
