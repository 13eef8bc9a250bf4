// The links of the running system, read from /proc and /sys below a root path
// (tests give a fixture tree): every running pppd process, and every interface
// that matches the watch patterns, is up and is not already a pppd link.
//
// pppd: handle = process id; entry = the peer of "call NAME", else "linkname
// NAME", else the device; device = the tty ("modem"), the Ethernet interface
// with a PPPoE plugin ("pppoe"), else "ppp". Its interface comes from the pid
// files pppd writes in /run (ppp-LINKNAME.pid with the interface on its second
// line, IFNAME.pid). State: no interface -> 2, interface not up -> 5, up -> 8192.
// "Up" means a running interface (IFF_UP) with carrier 1: pppd raises a ppp
// interface only once IPCP has set its addresses, so this stands for "up with
// an address" and can be read under any root.
//
// Watched interface: handle = LinkInterfaceHandleBase + ifindex; entry = its
// alias or name; device type = the kernel's kind of device (DEVTYPE in uevent,
// else the link kind rtnetlink reports on the live system, else tun/tap from
// tun_flags, else ppp/ethernet/loopback from the hardware type, else "net");
// state: up without carrier -> 2, with carrier -> 8192. A down interface is no
// link.
//
// A poll is cheap: the kernel's last pid (in /proc/loadavg) tells which pids
// are new since the last poll, so /proc is listed only now and then; a
// process's name is read when its pid is new (or taken by another process,
// which the folder's inode number tells) and again a few times at growing
// intervals, since a script that execs pppd keeps its pid.
// Enumerate reads each interface's attributes once and answers the State and
// Counters calls that follow it for the links it listed; a second call for
// the same link reads afresh.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "platform/link_monitor.h"

namespace orvane {

// Reads the files of /proc, /run and /sys below a root path. The source reads
// through nothing else, so tests give it a fixture tree and count its reads.
class TRootReader {
  public:
    explicit TRootReader(const QString& root = QStringLiteral("/"));
    virtual ~TRootReader();
    QString Root() const { return RootPath; }
    // The root is the running system's own "/".
    bool IsLiveSystem() const { return LiveSystem; }

    // Paths are relative to the root. A small regular file only (never a FIFO
    // or a device); false when it cannot be opened or read.
    virtual bool ReadFile(const QByteArray& relative, QByteArray* out);
    // Calls visit with each name and inode number in a folder, "." and ".." left out.
    using TDirVisitor = std::function<void(const char* name, quint64 inode)>;
    virtual bool ListDir(const QByteArray& relative, const TDirVisitor& visit);
    virtual bool IsDir(const QByteArray& relative);
    // A symbolic link's target; empty when it is none.
    virtual QByteArray ReadLink(const QByteArray& relative);
    // A small file kept open to be read again from its start, which costs one
    // call where opening costs four: /proc and /sys make the text anew at each
    // read. OpenFile answers -1 where ReadFile would fail to open; ReadAgain
    // fails once the file is gone or cannot be read now.
    virtual int OpenFile(const QByteArray& relative);
    virtual bool ReadAgain(int fd, QByteArray* out);
    virtual void CloseFile(int fd);
    // A folder kept open to be listed again from its start: three calls where
    // opening and listing it costs five and a walk down its path. OpenDir
    // answers -1 where ListDir would fail; ListAgain fails once the folder is
    // gone. Closed with CloseFile.
    virtual int OpenDir(const QByteArray& relative);
    virtual bool ListAgain(int fd, const TDirVisitor& visit);
    // The boot clock in the unit of a process's start time in /proc/N/stat
    // (clock ticks since boot); -1 when unknown. Under another root than the
    // live system's, that tree's proc/uptime, read once and moved on by the
    // real boot clock.
    virtual qint64 BootClockTicks();

  protected:
    QByteArray Path(const QByteArray& relative) const;

  private:
    QString RootPath;
    QByteArray Prefix;  // the root without its last '/'
    bool LiveSystem = false;
    bool UptimeRead = false;
    qint64 UptimeTicks = -1;  // the tree's uptime when it was read
    qint64 UptimeReadAt = 0;  // the real boot clock then
};

class TSystemLinkSource : public TLinkSource {
  public:
    explicit TSystemLinkSource(const QString& root = QStringLiteral("/"),
                               const QString& watchInterfaces = QStringLiteral("ppp*,wwan*,wwp*"));
    // Reads through the given reader (tests count what it reads).
    TSystemLinkSource(std::unique_ptr<TRootReader> reader, const QString& watchInterfaces);
    ~TSystemLinkSource() override;

    // A comma-separated list of glob patterns (the WatchInterfaces option).
    void SetWatchInterfaces(const QString& patterns);
    QStringList WatchPatterns() const { return Patterns; }
    QString Root() const { return Reader->Root(); }

    // Each listed entry's Instance: "BOOTID pppd PID STARTTIME" or "BOOTID if
    // NAME IFINDEX", so a pid or an ifindex used again (after a reboot, or by
    // another process) is another link.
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
    // What /proc/N/stat tells.
    struct TProcStat {
        QString Name;
        char State = '?';
        qint64 Parent = 0;
        qint64 Start = -1;  // clock ticks since boot
    };
    // A process folder as last read, kept while its pid is listed with the same inode.
    struct TProcess {
        quint64 Inode = 0;
        quint32 Seen = 0;  // the scan that listed it last
        bool Pppd = false;
        bool Listed = false;    // met in a listing of /proc, so no thread
        quint32 NextCheck = 0;  // the scan that reads its name again; 0: none
        quint32 Step = 0;       // scans from the last check to that one
    };
    // What a pppd's command line and options files tell; read once per process.
    struct TPppdConfig {
        qint64 Start = -1;
        QString Call, LinkName, Unit, IfName, Tty, Nic;
        bool Pppoe = false;
        bool Pty = false;
        bool Updetach = false;
        QString PidFile;  // the pid file that named its interface last
    };
    struct TPppd {
        qint64 Pid = 0;
        qint64 Parent = 0;
        qint64 Start = -1;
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
    // A link of the last scan; its state and counters serve one call each.
    struct TScanned {
        int State = LsDisconnected;
        QString Interface;          // whose counters are the link's; empty: none
        QByteArray TxFile, RxFile;  // its counters' files; empty: none
        bool StateTaken = false;
        bool CountersTaken = false;
        void SetInterface(const QString& name);
    };
    using TExists = std::function<bool(const QString& interfaceName)>;

    bool ReadProcStat(qint64 pid, TProcStat* out) const;
    bool ReadProcName(qint64 pid, QString* name) const;
    bool ReadPppdStat(qint64 pid, TProcStat* stat) const;
    qint64 ReadLastPid();
    bool IsThreadGroupLeader(qint64 pid) const;
    bool SamePidView();
    bool ScanProcesses(QList<qint64>* pppds, QHash<qint64, TProcStat>* stats);
    void ParsePppdConfig(qint64 pid, TPppdConfig* out) const;
    bool ReadPppd(qint64 pid, const TProcStat& stat, const TExists& exists, TPppd* out);
    QString FindPppdInterface(qint64 pid, TPppdConfig& config, const TExists& exists) const;
    bool ReadInterface(const QString& name, TInterface* out);
    bool FindInterface(int index, TInterface* out);
    QString InterfaceKind(const TInterface& itf);
    int PppdState(const TPppd& pppd, const std::function<bool(const QString&, TInterface*)>& read);
    int HangUpInterface(const QString& name, TLinkHandle handle);
    QString BootId();
    // Reads a file that is read at every poll, keeping it open between polls.
    bool ReadKept(const QByteArray& relative, QByteArray* out);
    bool ReadKeptLine(const QByteArray& relative, QString* out);
    void CloseUnusedFiles();
    // The names in sys/class/net, through a folder kept open.
    bool ListInterfaces(QList<QByteArray>* names, QList<quint64>* inodes);
    // A name now on another device (renamed, or names swapped): the files
    // kept open under it read the device they were opened on, so they go.
    void ForgetMovedNames(const QList<QByteArray>& names, const QList<quint64>& inodes);
    QList<QByteArray> LastNames;
    QList<quint64> LastInodes;

    std::unique_ptr<TRootReader> Reader;
    bool LiveSystem;
    QStringList Patterns;
    QList<QByteArray> PatternBytes;
    TSignalSender SignalSender;
    QStringList ToolDirs;
    QHash<qint64, TProcess> Processes;
    // The pppds of the table, in order, and the processes due for a look by
    // the scan they are due (an entry for one looked at since, or gone, is
    // passed over); worked out again when the table changed as a whole.
    QList<qint64> KnownPppds;
    std::priority_queue<std::pair<quint32, qint64>, std::vector<std::pair<quint32, qint64>>,
                        std::greater<>>
        DueChecks;
    bool KnownChanged = true;
    QHash<qint64, TPppdConfig> PppdConfigs;  // by pid
    QHash<TLinkHandle, TScanned> Scanned;
    // What the last poll found while no pppd ran. A poll that lists the same
    // interfaces and reads the same carrier and alias for each watched one
    // finds the same again, so it takes these instead of working them out.
    struct TQuietScan {
        bool Valid = false;
        QList<QByteArray> Names;   // the listing of sys/class/net
        QList<quint64> Inodes;     // and its entries' inode numbers, which follow a device
        QList<QByteArray> Reread;  // kept files whose text must stand
        QList<QByteArray> Texts;   // what each of them read then
        QList<QByteArray> Unread;  // kept files that stand with those (the ifindex)
        QList<TLinkEntry> Links;   // and Scanned stands as that poll left it
    };
    TQuietScan Quiet;
    bool QuietAsBefore(const QList<QByteArray>& netNames, const QList<quint64>& inodes);
    bool KeepQuietFiles();
    // On the live system the kernel tells of every link added, gone, renamed,
    // raised, downed, or whose carrier or alias changed. While it told nothing
    // since the last poll, a quiet poll neither lists nor reads the interfaces.
    // True when it told something, or cannot tell.
    bool LinkNews();
    int NewsFd = -1;
    bool NewsTried = false;
    // The socket hears the process's network namespace, /sys shows the one it
    // was mounted in: the news serve only where the two list the same links.
    bool SameLinksAsSys();
    // Quiet polls taken on the news alone since the last look at the files.
    int QuietOnNews = 0;
    quint32 ScanNumber = 0;
    quint32 FullScan = 0;  // the last scan that listed /proc; 0: none yet
    qint64 LastPid = -1;   // the kernel's last pid at the last scan
    int PidView = 0;       // /proc counts pids as the last pid does: 1 yes, -1 no, 0 not asked
    QHash<QString, QString> KindCache;  // "name#ifindex" -> kind
    bool BootIdRead = false;
    QString BootIdText;
    struct TKeptFile {
        int Fd = -1;
        quint32 Used = 0;  // the scan it was read in last
        QByteArray Text;   // what that read gave
    };
    QHash<QByteArray, TKeptFile> Kept;
    int NetDirFd = -1;
    QObject Helpers;  // parent of running hang-up commands
};

}  // namespace orvane
