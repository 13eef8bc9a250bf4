// The macros of the run menu's file and the splitting of a program's
// parameters into words.
#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// What each macro stands for.
struct TRunMacros {
    QString HomeDir;                          // %HomeDir%: Orvane's home folder, with a final "/"
    QString Temp;                             // %Temp%: the temporary folder, with a final "/"
    QString WinDir = QStringLiteral("/usr");  // %WinDir%
    QString SysDir = QStringLiteral("/usr/bin");  // %SysDir%
    QString Home;                                 // %Home%: the user's home, no final "/"

    // The values of this run, for Orvane's home folder.
    static TRunMacros ForHomeFolder(const QString& homeFolder);
};

// Every occurrence of each macro (case-sensitive) replaced in one pass, so a
// replaced text that holds a macro's name is left as it is.
QString ExpandMacros(const QString& text, const TRunMacros& macros);

// Words as a POSIX shell splits a command line, without any of its expansions
// (no variables, no patterns, no "~"): blanks part the words; '...' keeps every
// character; "..." keeps every character but a backslash before " \ $ or `;
// a backslash elsewhere keeps the character after it.
// False when a quote is not closed: such a text is not split at all.
bool SplitShellWords(const QString& text, QStringList* words);

}  // namespace orvane
