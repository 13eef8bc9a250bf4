// orvanectl: Orvane's command-line companion.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/cli_commands.h"
#include "platform/file_size_signal.h"

int main(int argc, char** argv) {
    // An import or export past a file size limit is told as a failed write.
    orvane::CatchFileSizeSignal();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return orvane::RunCli(app.arguments().mid(1), out, err);
}
