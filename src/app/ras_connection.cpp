#include "app/ras_connection.h"

#include <pwd.h>
#include <unistd.h>

#include "log/log_record.h"

namespace orvane {

TRasConnection::TRasConnection() : UserName(SystemUserName()) {}

QString RasStateName(int state) { return LinkStateName(state); }

bool IsLineHeld(int state) { return LinkStateLineHeld(state); }

bool IsConnected(int state) { return LinkStateConnected(state); }

QString SystemUserName() {
    // Asked once: the user of a running program does not change.
    static const QString name = [] {
        const passwd* entry = getpwuid(getuid());
        const QString text =
            entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name).trimmed() : QString();
        return text.isEmpty() ? QString::fromLatin1(UnknownName) : text;
    }();
    return name;
}

}  // namespace orvane
