// The links of the running system, read from /proc and /sys below a root path
// (tests give a fixture tree): every running pppd process, and every interface
// that matches the watch patterns, is up and is not already a pppd link.
//
// pppd: handle = process id; entry = the peer of "call NAME", else "linkname
// NAME", else the device; device = the tty ("modem"), the Ethernet interface
// with a PPPoE plugin ("pppoe"), else "ppp". Its interface comes from the pid
// files pppd writes in /run (ppp-LINKNAME.pid with the interface on its second
// line, IFNAME.pid). State: no interface -> 2, interface not up -> 5, up -> 8192.
// "Up" means IFF_UP in /sys/class/net/IF/flags and carrier 1: pppd raises a ppp
// interface only once IPCP has set its addresses, so this stands for "up with
// an address" and can be read under any root.
//
// Watched interface: handle = LinkInterfaceHandleBase + ifindex; entry = its
// alias or name; device type = the kernel's kind of device (DEVTYPE in uevent,
// else the link kind rtnetlink reports on the live system, else tun/tap from
// tun_flags, else ppp/ethernet/loopback from the hardware type, else "net");
// state: up without carrier -> 2, with carrier -> 8192. A down interface is no
// link.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/link_monitor.h"

namespace orvane {

class TSystemLinkSource : public TLinkSource {
  public:
    explicit TSystemLinkSource(const QString& root = QStringLiteral("/"),
                               const QString& watchInterfaces = QStringLiteral("ppp*,wwan*"));
    ~TSystemLinkSource() override;

    // A comma-separated list of glob patterns (the WatchInterfaces option).
    void SetWatchInterfaces(const QString& patterns);
    QStringList WatchPatterns() const { return Patterns; }
    QString Root() const { return RootPath; }

    int Enumerate(QList<TLinkEntry>* out) override;
    int State(TLinkHandle handle, int* state, int* error) override;
    int HangUp(TLinkHandle handle) override;

    // Replaces the signal that ends a pppd (tests record instead of killing).
    // Gets the pid and the signal; answers 0 or an errno value.
    using TSignalSender = std::function<int(qint64 pid, int signal)>;
    void SetSignalSender(TSignalSender sender) { SignalSender = std::move(sender); }
    // Folders searched for nmcli and ip; empty means PATH.
    void SetToolSearchPath(const QStringList& dirs) { ToolDirs = dirs; }

    // The kernel's rules for an interface name, plus no leading '-', so that a
    // name can never be read as an option by nmcli or ip.
    static bool IsValidInterfaceName(const QString& name);
    static bool MatchesAny(const QStringList& patterns, const QString& name);

  protected:
    bool ReadCounters(TLinkHandle handle, qint64* tx, qint64* rx) override;

  private:
    struct TPppd {
        qint64 Pid = 0;
        QString EntryName;
        QString DeviceType;
        QString DeviceName;
        QString Interface;  // empty while pppd has no interface yet
        bool Updetach = false;
    };
    struct TInterface {
        QString Name;
        int Index = 0;
        bool Up = false;
        bool Carrier = false;
    };

    QByteArray Path(const QString& relative) const;
    bool ListProcesses(QList<qint64>* pids) const;
    bool IsPppdProcess(qint64 pid, qint64* parent = nullptr) const;
    bool ReadPppd(qint64 pid, TPppd* out) const;
    QString FindPppdInterface(qint64 pid, const QString& linkName, const QString& unit,
                              const QString& ifName) const;
    bool ListInterfaces(QList<TInterface>* out) const;
    bool ReadInterface(const QString& name, TInterface* out) const;
    bool FindInterface(int index, TInterface* out) const;
    QString InterfaceKind(const TInterface& itf) const;
    int PppdState(const TPppd& pppd) const;
    int HangUpInterface(const QString& name, TLinkHandle handle);

    QString RootPath;
    bool LiveSystem;
    QStringList Patterns;
    TSignalSender SignalSender;
    QStringList ToolDirs;
    mutable QHash<QString, QString> KindCache;  // "name#ifindex" -> kind from the kernel
    QObject Helpers;                            // parent of running hang-up commands
};

}  // namespace orvane
