// orvanectl's command table. Each command is a name, its usage line, a summary
// and the function that runs it; RunCli picks the command from the first argument.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace orvane {

// Exit codes of every command.
inline constexpr int CliOk = 0;
inline constexpr int CliFailed = 1;
inline constexpr int CliUsage = 2;

struct TCliCommand {
    QString Name;
    QString Usage;    // the arguments after the name, e.g. "FILE [--fix]"
    QString Summary;  // what it does, one or more lines
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> Run;
};

const QList<TCliCommand>& CliCommands();

// args without the program name. "help" and unknown commands are handled here:
// an unknown or missing command prints the usage on err and gives CliUsage.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err);

// The usage of every command, or of one when name is given.
void PrintUsage(QTextStream& stream, const QString& name = QString());

}  // namespace orvane
