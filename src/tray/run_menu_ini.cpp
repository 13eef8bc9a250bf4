/*
 * Turns INI text into a table of sections and keys, one line at a time. Text in memory and a file
 * on disk feed the same line handler, which remembers the current section between calls, so lines
 * must arrive in file order. Lookups trim and lower-case names just as the handler does; the two
 * must change together.
 */
#include "tray/run_menu_ini.h"

#include "util/numbers.h"

namespace orvane {

namespace {

// Takes off one pair at most; a lone quote character stays, since a pair needs two characters.
QString Unquoted(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

void TRunMenuIni::AddLine(const QString& raw) {
    const QString line = TrimBlanks(raw);
    if (line.isEmpty() || line.startsWith(u';')) return;
    if (line.startsWith(u'[')) {
        // The last bracket closes the name, so "[a]b]" names "a]b". A line without one falls
        // through and is read as a key.
        const qsizetype close = line.lastIndexOf(u']');
        if (close > 0) {
            const QString name = TrimBlanks(line.mid(1, close - 1)).toLower();
            InSection = !Sections.contains(name);
            if (InSection) Sections.insert(name, TSection());
            Current = name;
            return;
        }
    }
    if (!InSection) return;
    TSection& section = Sections[Current];
    const qsizetype eq = line.indexOf(u'=');
    const QString key = TrimBlanks(eq < 0 ? line : line.left(eq)).toLower();
    if (key.isEmpty() || section.contains(key)) return;
    section.insert(key, eq < 0 ? QString() : Unquoted(TrimBlanks(line.mid(eq + 1))));
}

TRunMenuIni TRunMenuIni::Parse(const QString& text) {
    TRunMenuIni ini;
    // A byte order mark left in place would keep a first line "[name]" from starting with its
    // bracket.
    const QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    qsizetype start = 0;
    // Running one step past the end adds a last line that has no line break. "\r\n" yields an
    // extra empty line, which AddLine drops.
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body[i] != u'\n' && body[i] != u'\r') continue;
        ini.AddLine(body.mid(start, i - start));
        start = i + 1;
    }
    return ini;
}

TRunMenuIni TRunMenuIni::ReadFile(const QString& fileName, TTextFileError* error) {
    TRunMenuIni ini;
    const TTextFileError failure =
        ReadUtf8Lines(fileName, [&ini](const QString& line) { ini.AddLine(line); });
    if (error) *error = failure;
    return ini;
}

bool TRunMenuIni::HasSection(const QString& section) const {
    return Sections.contains(TrimBlanks(section).toLower());
}

QString TRunMenuIni::Value(const QString& section, const QString& key) const {
    const auto s = Sections.constFind(TrimBlanks(section).toLower());
    if (s == Sections.constEnd()) return QString();
    return s->value(TrimBlanks(key).toLower());
}

}  // namespace orvane
