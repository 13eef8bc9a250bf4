/*
 * Gives the dial-up states and the link error codes their texts, and guards the traffic counters
 * of a link source. One table holds the number, name and flags of each known state; the lookups by
 * number go through FindState, the lookup by name walks the table itself. Counters stands in front
 * of the source's own ReadCounters, so that callers get zeros rather than half-read values when
 * the read is switched off or fails.
 */
#include "platform/link_monitor.h"

namespace orvane {

const QList<TLinkStateInfo>& LinkStates() {
    // Built once, on the first call, and handed out by reference, so pointers into it stay valid
    // afterwards. The last two columns are LineHeld and then Connected; both are bool, so swapped
    // values would still compile.
    static const QList<TLinkStateInfo> states = {
        {LsOpenPort, "Opening port", false, false},
        {LsPortOpened, "Port opened", false, false},
        {LsConnectDevice, "Connecting device", false, false},
        {LsDeviceConnected, "Device connected", false, false},
        {LsAllDevicesConnected, "All devices connected", false, false},
        {LsAuthenticate, "Start authenticating", true, false},
        {LsAuthNotify, "Authentication: notify", true, false},
        {LsAuthRetry, "Authentication: retry", true, false},
        {LsAuthCallback, "Authentication: callback", true, false},
        {LsAuthChangePassword, "Authentication: change password", true, false},
        {LsAuthProject, "Authentication: projecting", true, true},
        {LsAuthLinkSpeed, "Authentication: link speed", true, false},
        {LsAuthAck, "Authentication: acknowledge", true, false},
        {LsReAuthenticate, "Authentication: reauthenticate", true, false},
        {LsAuthenticated, "Authenticated", true, true},
        {LsPrepareForCallback, "Preparing for callback", true, false},
        {LsWaitForModemReset, "Waiting for modem reset", true, false},
        {LsWaitForCallback, "Waiting for callback", true, false},
        {LsProjected, "Projected", true, false},
        {LsStartAuthentication, "Start authentication", true, false},
        {LsCallbackComplete, "Callback complete", true, false},
        {LsLogonNetwork, "Logging on network", true, false},
        {LsInteractive, "Interactive", true, false},
        {LsRetryAuthentication, "Retry Authentication", true, false},
        {LsCallbackSetByCaller, "Callback set by caller", true, false},
        {LsPasswordExpired, "Password expired", true, false},
        {LsConnected, "Connected", true, true},
        {LsDisconnected, "Disconnected", false, false},
    };
    return states;
}

// Searches instead of indexing, because the numbers have gaps: 21 is followed by 4096, and 4099 by
// 8192. Callers must check for null, the answer for a number outside the table.
static const TLinkStateInfo* FindState(int state) {
    for (const TLinkStateInfo& info : LinkStates())
        if (info.State == state) return &info;
    return nullptr;
}

QString LinkStateName(int state) {
    const TLinkStateInfo* info = FindState(state);
    return info ? QString::fromLatin1(info->Name) : QString();
}

// An unknown number counts as a line that is not held: 5 gives true, 22 gives false.
bool LinkStateLineHeld(int state) {
    const TLinkStateInfo* info = FindState(state);
    return info && info->LineHeld;
}

bool LinkStateConnected(int state) {
    const TLinkStateInfo* info = FindState(state);
    return info && info->Connected;
}

// The whole name has to match, and some differ by little: "Start authenticating" is 5, "Start
// authentication" is 19. As no state is negative, -1 cannot be mistaken for one.
int LinkStateByName(const QString& name) {
    for (const TLinkStateInfo& info : LinkStates())
        if (name.compare(QLatin1String(info.Name), Qt::CaseInsensitive) == 0) return info.State;
    return -1;
}

// The range marks 900 and 999 have no text of their own and end in the default branch, as does a
// foreign code: 651 gives "Unknown error 651.", so the number is still shown.
QString LinkErrorText(int code) {
    switch (code) {
        case LinkOk:
            return QStringLiteral("No error.");
        case LinkErrProcUnreadable:
            return QStringLiteral("The process table (/proc) cannot be read.");
        case LinkErrNetUnreadable:
            return QStringLiteral("The network interface table (/sys/class/net) cannot be read.");
        case LinkErrNoSuchLink:
            return QStringLiteral("The connection does not exist.");
        case LinkErrNotPppd:
            return QStringLiteral("The process is no longer a pppd process.");
        case LinkErrSignalFailed:
            return QStringLiteral("The hang-up signal could not be sent to pppd.");
        case LinkErrBadInterfaceName:
            return QStringLiteral("The interface name is not valid.");
        case LinkErrNoHangUpTool:
            return QStringLiteral("Neither nmcli nor ip was found to take the interface down.");
        case LinkErrHangUpStart:
            return QStringLiteral("The hang-up command could not be started.");
        case LinkErrHangUpFailed:
            return QStringLiteral("The hang-up command ended with an error.");
        case LinkErrNotPermitted:
            return QStringLiteral(
                "Orvane may not end this connection: its pppd runs as another user (root, say).");
        default:
            return QStringLiteral("Unknown error %1.").arg(code);
    }
}

// Both pointers are written before anything is checked, so neither may be null.
bool TLinkSource::Counters(TLinkHandle handle, qint64* tx, qint64* rx) {
    *tx = 0;
    *rx = 0;
    if (!CheckPerfOn) return false;
    // A failing ReadCounters may already have filled one of the two values, hence the second
    // clearing below.
    if (ReadCounters(handle, tx, rx)) return true;
    *tx = 0;
    *rx = 0;
    return false;
}

}  // namespace orvane
