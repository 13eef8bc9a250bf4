/*
 * Computes the checksum of a language file and either compares it with the stored CRC value or
 * writes it into the file. Stamping splits the bytes into lines, finds or inserts the CRC line in
 * the first [Info] section, takes the checksum of a temporary copy, then replaces the file and
 * reads it back. The helpers work on raw bytes, so no text encoding is applied on the way.
 */
#include "cli/lng_crc_command.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "cli/cli_commands.h"
#include "lang/lng_list.h"
#include "util/crc.h"
#include "util/numbers.h"

namespace orvane {

namespace {

// A line of the file as bytes, its line end kept apart, so a stamp changes
// nothing but the CRC line.
struct TLine {
    QByteArray Text;
    QByteArray End;
};

// "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. Empty data gives no lines, and a line end at the
// very end adds no empty line after it.
QList<TLine> SplitLines(const QByteArray& data) {
    QList<TLine> lines;
    qsizetype start = 0;
    // LF, CR LF and a lone CR all end a line, as they do for the reader.
    while (start < data.size()) {
        qsizetype end = start;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
        TLine line;
        line.Text = data.mid(start, end - start);
        if (end < data.size()) {
            // The bound is tested before the next byte is read, so a CR as the last byte counts as
            // a lone CR.
            const bool crlf = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n';
            line.End = crlf ? QByteArray("\r\n") : data.mid(end, 1);
            end += line.End.size();
        }
        lines.append(line);
        start = end;
    }
    return lines;
}

// Exact inverse of SplitLines, which is what keeps untouched lines byte for byte.
QByteArray JoinLines(const QList<TLine>& lines) {
    QByteArray data;
    for (const TLine& line : lines) data += line.Text + line.End;
    return data;
}

// Trims blanks and control characters, as the checksum does.
QByteArray Trimmed(const QByteArray& text) {
    qsizetype b = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;  // an editor's byte-order mark
    qsizetype e = text.size();
    while (b < e && uchar(text[b]) <= 32) ++b;
    while (e > b && uchar(text[e - 1]) <= 32) --e;
    return text.mid(b, e - b);
}

bool IsHeader(const QByteArray& line) { return Trimmed(line).startsWith('['); }

// Blanks inside the brackets and letter case do not matter: "[ INFO ]" is cut to " INFO ", trimmed
// and lowered to "info".
bool IsInfoHeader(const QByteArray& line) {
    const QByteArray t = Trimmed(line);
    const qsizetype close = t.indexOf(']');
    return t.startsWith('[') && close > 0 && Trimmed(t.mid(1, close - 1)).toLower() == "info";
}

// The name before the first "=" must be crc in any case, so "Crc = 12" matches and "=12" does not.
bool IsCrcLine(const QByteArray& line) {
    const QByteArray t = Trimmed(line);
    const qsizetype eq = t.indexOf('=');
    return eq > 0 && Trimmed(t.left(eq)).toLower() == "crc";
}

// QSaveFile writes to a temporary file and replaces the target at commit, which also returns false
// after a failed write. The old file then stays intact.
bool WriteBytes(const QString& fileName, const QByteArray& data) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(data);
    return file.commit();
}

// 4660 becomes "4660 $1234".
QString CrcText(uint16_t crc) {
    return QString::number(crc) + QStringLiteral(" $") + IntToRadix(crc, 4, 16);
}

}  // namespace

bool StampLngCrc(const QString& fileName, uint16_t* crc, QString* error) {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(fileName);
        return false;
    }
    QList<TLine> lines = SplitLines(in.readAll());
    in.close();

    qsizetype info = -1;
    for (qsizetype i = 0; i < lines.size() && info < 0; ++i)
        if (IsInfoHeader(lines[i].Text)) info = i;
    if (info < 0) {
        *error = QStringLiteral("%1 has no [Info] section").arg(fileName);
        return false;
    }
    qsizetype crcLine = -1;
    // Stops at the next section header, so a CRC line of another section is left alone.
    for (qsizetype i = info + 1; i < lines.size() && !IsHeader(lines[i].Text) && crcLine < 0; ++i)
        if (IsCrcLine(lines[i].Text)) crcLine = i;
    if (crcLine < 0) {
        // A header that ends the file without a line end gets one, or the new line would run on in
        // the same line. The inserted line copies the header's line end, so a CR LF file gets CR
        // LF.
        if (lines[info].End.isEmpty()) lines[info].End = "\n";
        crcLine = info + 1;
        lines.insert(crcLine, TLine{QByteArray(), lines[info].End});
    }

    // The checksum skips "CRC=" lines, so it is taken over the file as it will
    // be once stamped: with the new line in place and any other text unchanged.
    lines[crcLine].Text = "CRC=0";
    // CrcOfTextFile takes a file name, so the bytes must be flushed to disk before it reads them.
    QTemporaryFile probe;
    if (!probe.open() || probe.write(JoinLines(lines)) < 0 || !probe.flush()) {
        *error = QStringLiteral("cannot write a temporary file");
        return false;
    }
    *crc = CrcOfTextFile(probe.fileName(), CrcGenerator);
    lines[crcLine].Text = "CRC=" + QByteArray::number(*crc);
    if (!WriteBytes(fileName, JoinLines(lines))) {
        *error = QStringLiteral("cannot write %1").arg(fileName);
        return false;
    }
    // Only a file the program itself accepts counts as stamped.
    const std::optional<QString> stored =
        TIniText::ReadFile(fileName).Value(QStringLiteral("Info"), QStringLiteral("CRC"));
    // The file has been replaced by now, so false from here does not mean it is unchanged.
    if (!stored || ParseCrcValue(*stored) != CrcOfTextFile(fileName, CrcGenerator)) {
        *error = QStringLiteral("%1 still does not check after stamping").arg(fileName);
        return false;
    }
    return true;
}

int LngCrcCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool fix = false;
    QString fileName;
    for (const QString& a : args) {
        // Accepted before or after the file name. Any other argument with a leading "-", or a
        // second name, ends in the usage text.
        if (a == QLatin1String("--fix")) {
            fix = true;
        } else if (a.startsWith(u'-') || !fileName.isEmpty()) {
            PrintUsage(err, QStringLiteral("lng-crc"));
            return CliUsage;
        } else {
            fileName = a;
        }
    }
    if (fileName.isEmpty()) {
        PrintUsage(err, QStringLiteral("lng-crc"));
        return CliUsage;
    }

    if (fix) {
        uint16_t crc = 0;
        QString error;
        if (!StampLngCrc(fileName, &crc, &error)) {
            err << "orvanectl: " << error << '\n';
            return CliFailed;
        }
        out << CrcText(crc) << '\n';
        return CliOk;
    }

    // Readability is tested first because CrcOfTextFile returns a bare number, which could not be
    // told from a failure. isFile() also rules out folders.
    QFile probe(fileName);
    if (!QFileInfo(fileName).isFile() || !probe.open(QIODevice::ReadOnly)) {
        err << "orvanectl: cannot read " << fileName << '\n';
        return CliFailed;
    }
    probe.close();
    const uint16_t crc = CrcOfTextFile(fileName, CrcGenerator);
    // Printed before the comparison, so the checksum reaches out even when the command then fails.
    out << CrcText(crc) << '\n';
    const std::optional<QString> stored =
        TIniText::ReadFile(fileName).Value(QStringLiteral("Info"), QStringLiteral("CRC"));
    if (!stored) {
        err << fileName << ": no CRC line in [Info]; stamp it with --fix\n";
        return CliFailed;
    }
    if (ParseCrcValue(*stored) != crc) {
        err << fileName << ": the CRC line holds " << TrimBlanks(*stored) << ", the content gives "
            << crc << "; stamp it with --fix\n";
        return CliFailed;
    }
    return CliOk;
}

}  // namespace orvane
