/*
 * Passes the option's changes on to the autostart functions and sends each outcome through Done,
 * which keeps the reason that Problem later returns; while Enabled is false, nothing is touched
 * and success is reported.
 */
#include "options/startup_entry.h"

#include <QCoreApplication>

#include "platform/autostart.h"
#include "platform/diagnostic_log.h"

namespace orvane {

// Without an application object the path stays empty, and writing the entry then fails with a
// reason.
TStartupEntry::TStartupEntry()
    : File(AutostartFile()),
      Executable(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                              : QString()) {}

bool TStartupEntry::Switch(bool on) {
    if (!Enabled) return true;
    QString why;
    const bool ok =
        on ? WriteAutostartEntry(File, Executable, &why) : RemoveAutostartEntry(File, &why);
    return Done(ok, why);
}

bool TStartupEntry::Align(bool on) {
    if (!Enabled) return true;
    QString why;
    return Done(AlignAutostartEntry(File, on, Executable, &why), why);
}

bool TStartupEntry::Done(bool ok, const QString& why) {
    Failure = ok ? QString() : why;
    if (!ok) WriteDiagnosticLine(QStringLiteral("Autostart entry: ") + why);
    return ok;
}

}  // namespace orvane
