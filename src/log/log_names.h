// Names as a log line can hold them. The line has nine comma-separated fields
// with no quoting, so a comma, CR or LF in a name (an interface alias is free
// text: "Vodafone, prepaid") would break the record. Such characters are
// replaced where a name enters the program (the tracker, an import), so the
// live figures, the month index and the log all know one and the same name:
// a comma becomes a semicolon ("Vodafone; prepaid"), a line break or any other
// control character a blank.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace orvane {

class TLogRecord;
class TLogText;
class TZuLog;

inline constexpr char16_t LogCommaReplacement = u';';

// The text with commas and control characters replaced and the blanks at both
// ends removed.
QString CleanLogText(const QString& text);
// A user or entry name, or a device type: cleaned, and "Unknow" when nothing is
// left, so that an empty field can never shift the fields after it.
QString CleanLogName(const QString& name);

// Names each once (exact comparison), in the order they came; empty ones are
// left out.
class TNameList {
  public:
    void Add(const QString& name);
    // The names one field of the log's records holds, in the order of their
    // first record.
    void AddLogNames(const TZuLog& log, TLogText TLogRecord::*field);
    const QStringList& Names() const { return List; }

  private:
    QStringList List;
    QSet<QString> Seen;
};

}  // namespace orvane
