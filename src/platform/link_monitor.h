// The connection source the tracker polls: the table of current links, the
// state of one link in the dial-up state numbering, error codes with their
// texts, hang-up by handle and the traffic counters of a link.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace orvane {

// Identifies a link for as long as it lives. pppd links use the process id,
// watched interfaces LinkInterfaceHandleBase + ifindex, scripted links the
// number the timeline gives them.
using TLinkHandle = quint32;
inline constexpr TLinkHandle LinkInterfaceHandleBase = 0x40000000;

struct TLinkEntry {
    TLinkHandle Handle = 0;
    QString EntryName;
    QString DeviceType;
    QString DeviceName;
    // What tells this link from a later one under the same handle (a pid or an
    // ifindex used again, after a reboot or by another process): equal texts
    // mean the same link. Each source says what it holds.
    QString Instance;
};

// The dial-up state numbering. The tracker decides from these numbers whether
// the line is held and whether the link is connected.
enum TLinkState : int {
    LsOpenPort = 0,
    LsPortOpened = 1,
    LsConnectDevice = 2,
    LsDeviceConnected = 3,
    LsAllDevicesConnected = 4,
    LsAuthenticate = 5,
    LsAuthNotify = 6,
    LsAuthRetry = 7,
    LsAuthCallback = 8,
    LsAuthChangePassword = 9,
    LsAuthProject = 10,
    LsAuthLinkSpeed = 11,
    LsAuthAck = 12,
    LsReAuthenticate = 13,
    LsAuthenticated = 14,
    LsPrepareForCallback = 15,
    LsWaitForModemReset = 16,
    LsWaitForCallback = 17,
    LsProjected = 18,
    LsStartAuthentication = 19,
    LsCallbackComplete = 20,
    LsLogonNetwork = 21,
    LsInteractive = 4096,
    LsRetryAuthentication = 4097,
    LsCallbackSetByCaller = 4098,
    LsPasswordExpired = 4099,
    LsConnected = 8192,
    LsDisconnected = 8193,
};

struct TLinkStateInfo {
    int State;
    const char* Name;
    bool LineHeld;
    bool Connected;
};
// Every known state in numbering order.
const QList<TLinkStateInfo>& LinkStates();
// The state's name text; empty for a number outside the table.
QString LinkStateName(int state);
bool LinkStateLineHeld(int state);
bool LinkStateConnected(int state);
// The state with this name (case does not matter), or -1.
int LinkStateByName(const QString& name);

// Error codes of the link sources: 0 is success, the sources' own failures lie
// in 900..999. A scripted timeline may report any code it likes.
enum TLinkError : int {
    LinkOk = 0,
    LinkErrorFirst = 900,
    LinkErrProcUnreadable = 901,    // the process table cannot be listed
    LinkErrNetUnreadable = 902,     // the interface table cannot be listed
    LinkErrNoSuchLink = 903,        // the handle names no current link
    LinkErrNotPppd = 904,           // the process is no longer a pppd
    LinkErrSignalFailed = 905,      // the signal could not be sent
    LinkErrBadInterfaceName = 906,  // the name is not a valid interface name
    LinkErrNoHangUpTool = 907,      // neither nmcli nor ip was found
    LinkErrHangUpStart = 908,       // the hang-up command could not be started
    LinkErrHangUpFailed = 909,      // the hang-up commands ended with an error
    LinkErrNotPermitted = 910,      // the link belongs to another user (a pppd run by root)
    LinkErrorLast = 999,
};
// The text of a code; "Unknown error N" for a code with no text of its own.
QString LinkErrorText(int code);

class TLinkSource {
  public:
    virtual ~TLinkSource() = default;

    // Fills out with the current links (out is cleared first); 0 or an error code.
    // On error out is left empty.
    virtual int Enumerate(QList<TLinkEntry>* out) = 0;
    // The link's state in the numbering above and its own error code (0 when
    // it has none); returns 0 or an error code.
    virtual int State(TLinkHandle handle, int* state, int* error) = 0;
    virtual QString ErrorText(int code) const { return LinkErrorText(code); }
    // Asks the link to end; it leaves the table on a later enumeration.
    virtual int HangUp(TLinkHandle handle) = 0;
    // Told, from the event loop, when a hang-up that HangUp answered with 0
    // failed afterwards (a source whose hang-up goes on after it returned).
    using THangUpFailedHook = std::function<void(TLinkHandle handle, int error)>;
    void SetHangUpFailedHook(THangUpFailedHook hook) { HangUpFailed = std::move(hook); }

    // The link's outgoing and incoming byte counters. Both are 0 when CheckPerf
    // is off or they cannot be read; the result tells whether they were read.
    bool Counters(TLinkHandle handle, qint64* tx, qint64* rx);
    void SetCheckPerf(bool on) { CheckPerfOn = on; }
    bool CheckPerf() const { return CheckPerfOn; }

  protected:
    virtual bool ReadCounters(TLinkHandle handle, qint64* tx, qint64* rx) = 0;
    void ReportHangUpFailed(TLinkHandle handle, int error) {
        if (HangUpFailed) HangUpFailed(handle, error);
    }

  private:
    bool CheckPerfOn = true;
    THangUpFailedHook HangUpFailed;
};

}  // namespace orvane
