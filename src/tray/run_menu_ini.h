// The run menu's file, runmenu.ini, read the way the INI readers of the desktops
// it came from read it, so that a file written for them still works.
#pragma once

#include <QHash>
#include <QString>

#include "util/text_lines.h"

namespace orvane {

// Lines are "[section]" or "key=value". Section and key names compare without
// case; blanks around a name and around a value are dropped, and one pair of
// matching quotes (" or ') around a value is removed. Lines starting with ";" are
// comments. The first of two sections of one name counts, and in a section the
// first of two keys of one name.
class TRunMenuIni {
  public:
    static TRunMenuIni Parse(const QString& text);
    // UTF-8, read line by line. A missing or unreadable file is empty; a line
    // longer than the reader's limit ends the reading there, and what came
    // before it counts. *error says why the file was not read to its end.
    static TRunMenuIni ReadFile(const QString& fileName, TTextFileError* error = nullptr);

    bool HasSection(const QString& section) const;
    // Empty when the section or the key is absent.
    QString Value(const QString& section, const QString& key) const;

  private:
    using TSection = QHash<QString, QString>;
    void AddLine(const QString& raw);

    QHash<QString, TSection> Sections;  // lower-case names
    // Where the lines read now go: none before the first section and in a
    // section seen for the second time.
    QString Current;
    bool InSection = false;
};

}  // namespace orvane
