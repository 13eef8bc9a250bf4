/*
 * Writes, reads back and removes the desktop entry that launches the program at log-in. Writing
 * quotes the executable's path in layers, and reading undoes those layers in reverse, so the path
 * read can be compared with the path wanted. Alignment relies on this round trip: it leaves a
 * matching entry alone and otherwise goes through the same write or removal as a direct switch. A
 * change to the quoting therefore needs its counterpart in the reading, or a good entry would look
 * foreign and be rewritten at each alignment.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/safe_file.h"

namespace orvane {

namespace {

// An entry of ours is a few hundred bytes; more is not read.
constexpr qint64 MaxEntryBytes = 64 * 1024;

// A path as one quoted argument of Exec: first the quoting of the argument,
// then the field codes' "%", then the escapes every string value has, so the
// desktop reads back the path as it stands, blanks and all.
QString QuotedExecArgument(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash. That backslash is itself doubled below: /a$b becomes /a\$b here and /a\\$b in
        // the file, and a single backslash in the path ends up as four.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    // A lone % would start a field code such as %f, which the desktop replaces or drops.
    quoted.replace(u'%', QStringLiteral("%%"));
    QString escaped;
    // Must run after the quoting, because a reader undoes the string escapes first. A raw line
    // feed would otherwise end the Exec line in the middle of the path.
    for (const QChar c : quoted) {
        switch (c.unicode()) {
            case u'\\':
                escaped += QStringLiteral("\\\\");
                break;
            case u'\n':
                escaped += QStringLiteral("\\n");
                break;
            case u'\t':
                escaped += QStringLiteral("\\t");
                break;
            case u'\r':
                escaped += QStringLiteral("\\r");
                break;
            default:
                escaped += c;
        }
    }
    return u'"' + escaped + u'"';
}

// The escapes of a string value undone.
QString UnescapedValue(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case u's':
                text += u' ';
                break;
            case u'n':
                text += u'\n';
                break;
            case u't':
                text += u'\t';
                break;
            case u'r':
                text += u'\r';
                break;
            case u'\\':
                text += u'\\';
                break;
            // An unknown escape keeps both characters, so a quoting backslash written without
            // doubling still reaches FirstExecArgument.
            default:
                text += c;
                text += next;
        }
    }
    return text;
}

// The first argument of an Exec value, its quoting undone.
QString FirstExecArgument(const QString& exec) {
    const QString line = UnescapedValue(exec);
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace()) ++i;
    QString argument;
    if (i < line.size() && line[i] == u'"') {
        // Stops at the closing quote; when that is missing, the rest of the line is taken.
        for (++i; i < line.size() && line[i] != u'"'; ++i) {
            if (line[i] == u'\\' && i + 1 < line.size()) {
                const QChar next = line[i + 1];
                // Skips the backslash so that only the character after it is added; before other
                // characters the backslash stays.
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') ++i;
            }
            argument += line[i];
        }
    } else {
        for (; i < line.size() && !line[i].isSpace(); ++i) argument += line[i];
    }
    // Field codes are not expanded here, only %% is turned back into %.
    return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString Failure(const QString& file, const QString& reason) {
    return file + QStringLiteral(": ") + reason;
}

}  // namespace

QString AutostartFile() {
    // GenericConfigLocation follows $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/orvane.desktop");
}

void RemoveAutostartEntry() { QFile::remove(AutostartFile()); }

QByteArray AutostartEntryText(const QString& executable) {
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Orvane\n"
                             "Comment=Logs, prices and limits metered dial-up and "
                             "mobile-broadband connections\n"
                             "Exec=") +
                         QuotedExecArgument(executable) +
                         QStringLiteral(
                             "\n"
                             "Icon=network-wireless\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString AutostartExecutable(const QString& file) {
    TFileError error;
    const std::unique_ptr<QFile> in = OpenForReading(file, &error);
    if (!in) return QString();
    const QString text = QString::fromUtf8(in->read(MaxEntryBytes));
    bool inEntry = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, may have an Exec of their own, which must not
            // be taken for the entry's.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QStringLiteral("Exec"))) continue;
        const qsizetype eq = line.indexOf(u'=');
        // The prefix test above also lets longer keys through, so the whole key is compared;
        // blanks around it are allowed, as in "Exec = x".
        if (eq < 0 || line.left(eq).trimmed() != QStringLiteral("Exec")) continue;
        return FirstExecArgument(line.mid(eq + 1));
    }
    return QString();
}

bool WriteAutostartEntry(const QString& file, const QString& executable, QString* why) {
    if (executable.isEmpty()) {
        if (why) *why = Failure(file, QStringLiteral("the path of the program is not known"));
        return false;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (why) *why = Failure(folder, QStringLiteral("the folder cannot be made"));
        return false;
    }
    TFileError error;
    if (SaveFile(file, AutostartEntryText(executable), &error)) return true;
    if (why) *why = Failure(file, error.Reason);
    return false;
}

bool RemoveAutostartEntry(const QString& file, QString* why) {
    TFileError error;
    // A missing file already is the state asked for, so it counts as success.
    if (RemoveFile(file, &error) || error.Fault == TFileFault::Missing) return true;
    if (why) *why = Failure(file, error.Reason);
    return false;
}

bool AlignAutostartEntry(const QString& file, bool wanted, const QString& executable,
                         QString* why) {
    if (!wanted) return RemoveAutostartEntry(file, why);
    // An unreadable or missing entry reads as empty, so without the first test an unknown
    // executable would match it and pass as success; instead the write reports the reason. Only
    // the program is compared, so other edits in a matching entry survive.
    if (!executable.isEmpty() && AutostartExecutable(file) == executable) return true;
    return WriteAutostartEntry(file, executable, why);
}

}  // namespace orvane
