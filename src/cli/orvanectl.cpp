// orvanectl: Orvane's command-line companion.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/cli_commands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return orvane::RunCli(app.arguments().mid(1), out, err);
}
