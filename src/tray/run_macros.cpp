/*
 * Supplies the macro values of a run, puts them into text and cuts a parameter line into words.
 * ExpandMacros and SplitShellWords each walk their text once from left to right and keep nothing
 * between calls. The two do not call each other, so the caller settles the order; a caller that
 * wants an expanded value to stay inside one word must split first.
 */
#include "tray/run_macros.h"

#include <QDir>
#include <iterator>

namespace orvane {

namespace {

// "/a" becomes "/a/", while "/" stays as it is.
QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

}  // namespace

TRunMacros TRunMacros::ForHomeFolder(const QString& homeFolder) {
    TRunMacros macros;
    macros.HomeDir = WithSlash(homeFolder);
    macros.Temp = WithSlash(QDir::tempPath());
    macros.Home = QDir::homePath();
    return macros;
}

QString ExpandMacros(const QString& text, const TRunMacros& macros) {
    // The names are compared with both percent signs, so none is the beginning of another
    // ("%Home%" and "%HomeDir%" differ at the sixth character) and the order of the table does not
    // matter.
    const struct {
        QLatin1String Name;
        const QString& Value;
    } table[] = {
        {QLatin1String("%HomeDir%"), macros.HomeDir}, {QLatin1String("%Temp%"), macros.Temp},
        {QLatin1String("%WinDir%"), macros.WinDir},   {QLatin1String("%SysDir%"), macros.SysDir},
        {QLatin1String("%Home%"), macros.Home},
    };
    if (!text.contains(u'%')) return text;
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == u'%') {
            const QStringView rest = QStringView(text).mid(i);
            for (const auto& macro : table) {
                if (!rest.startsWith(macro.Name)) continue;
                result += macro.Value;
                i += macro.Name.size();
                replaced = true;
                break;
            }
        }
        // A "%" that starts no known name is copied like other text, so "50%" and "%homedir%" come
        // out unchanged.
        if (!replaced) result += text[i++];
    }
    return result;
}

bool SplitShellWords(const QString& text, QStringList* words) {
    // Collected here and handed over only at the end, so an unclosed quote leaves the caller's
    // list untouched.
    QStringList result;
    QString word;
    bool inWord = false;  // a word has begun, perhaps an empty quoted one
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (IsBlank(c)) {
            // Asks for inWord and not for a non-empty word, so that '' still yields an empty
            // argument.
            if (inWord) result << word;
            word.clear();
            inWord = false;
            ++i;
        } else if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0) return false;
            word += QStringView(text).mid(i + 1, close - i - 1);
            // Closing a quote does not end the word: a'b c'd is the single word "ab cd".
            inWord = true;
            i = close + 1;
        } else if (c == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = text[i];
                if (d == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == u'\\' && i + 1 < n) {
                    const QChar next = text[i + 1];
                    if (next == u'"' || next == u'\\' || next == u'$' || next == u'`') {
                        word += next;
                        i += 2;
                        continue;
                    }
                }
                // Before any other character the backslash is kept as well: "a\b" in double quotes
                // stays a\b.
                word += d;
                ++i;
            }
            if (!closed) return false;
            inWord = true;
        } else if (c == u'\\') {
            // A \ at the very end stands for itself.
            word += i + 1 < n ? text[i + 1] : c;
            inWord = true;
            // After a final backslash this leaves i at n + 1, which the loop's test also takes as
            // the end.
            i += 2;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (inWord) result << word;
    *words = result;
    return true;
}

}  // namespace orvane
