// Calls billed right: no part logged twice or misdated across a restart, a
// new link under an old handle is a new call, a link that dropped out for a
// while is two calls, and every name reads back as the record written.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <future>
#include <limits>
#include <optional>

#include "app/session_state.h"
#include "file_faults.h"
#include "log/log_names.h"
#include "platform/disk_worker.h"
#include "settings/sound.h"
#include "tracker_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A scripted source whose links carry an instance: the "boot" the test sets.
class TBootSource : public TScriptedLinkSource {
  public:
    using TScriptedLinkSource::TScriptedLinkSource;
    int Enumerate(QList<TLinkEntry>* out) override {
        const int error = TScriptedLinkSource::Enumerate(out);
        for (TLinkEntry& e : *out) e.Instance = Boot + u':' + QString::number(e.Handle);
        return error;
    }
    QString Boot = QStringLiteral("boot-1");
};

// Killed after a periodic cut: the next part starts where the logged one ended,
// not at the call's beginning, and nothing is counted twice.
TEST_F(TrackerTest, AfterACutAndACrashTheNextPartStartsWhereTheLoggedOneEnded) {
    Options.SetDropEach(true);
    Options.SetDropPeriod(1);
    Script(R"(
0    appear 1 ISP ppp ppp0 Connected
0    rate 1 1000 2000
200  disappear 1
)");
    PollUntil(75);  // one cut at 60 s of connected time
    ASSERT_EQ(Log.Count(), 1);
    Tracker->SaveState();
    MakeTracker();  // killed: no record of the current part
    ASSERT_TRUE(Tracker->LoadState());
    EXPECT_EQ(Connection(0).PhoneSecondsLogged, 60);
    EXPECT_EQ(Connection(0).TxBytesLogged, 60000);
    Options.SetDropEach(false);
    PollUntil(200);
    ASSERT_EQ(Log.Count(), 2);
    EXPECT_NEAR(Record(1).Start, Record(0).Start + 60 * OneSecond, 1e-9);
    EXPECT_EQ(Record(0).RasSeconds + Record(1).RasSeconds, 199);
    EXPECT_EQ(Record(0).TxBytes + Record(1).TxBytes, 199000);
}

// A call of 200 s on one link, cut into a record each minute.
class CutCalls : public TrackerTest {
  protected:
    void CutEachMinute() {
        Options.SetDropEach(true);
        Options.SetDropPeriod(1);
        Script(R"(
0    appear 1 ISP ppp ppp0 Connected
200  disappear 1
)");
    }
};

// A cut's record is on the disk before the state file says its part is logged,
// so a crash between the two cannot lose the part; with a disk worker both
// wait for the disk there, in that order, and the poll does not.
TEST_F(CutCalls, ACutsRecordReachesTheDiskBeforeTheStateFile) {
    CutEachMinute();
    TDiskWorker worker;
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "on a disk worker" : "on the window thread");
        Log.SetDiskWorker(onWorker ? &worker : nullptr);
        Tracker->SetDiskWorker(onWorker ? &worker : nullptr);
        const int before = Log.Count();
        PollUntil(onWorker ? 119 : 59);
        TFlushSpy spy;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        if (onWorker) worker.Post([released] { released.wait(); });
        PollUntil(onWorker ? 121 : 61);  // the cut at 60 s and at 120 s
        ASSERT_EQ(Log.Count(), before + 1);
        if (onWorker) {
            EXPECT_EQ(spy.Flushed(), QStringList());  // the poll did not wait for the disk
            release.set_value();
            worker.Wait();
        }
        const QStringList flushed = spy.Flushed();
        ASSERT_GE(flushed.size(), 2);
        EXPECT_EQ(flushed[0], QFileInfo(Log.FileName()).canonicalFilePath());
        EXPECT_NE(flushed.last(), flushed[0]);  // the state file's
    }
    Log.SetDiskWorker(nullptr);
    Tracker->SetDiskWorker(nullptr);
}

// A cut whose record the disk does not keep, or the file does not take, leaves
// the state file as it was: after a crash the part is logged again from it
// instead of being lost.
class StateAfterAFailedRecord : public CutCalls, public testing::WithParamInterface<bool> {};

TEST_P(StateAfterAFailedRecord, StaysAsItWas) {
    const bool fullDisk = GetParam();
    CutEachMinute();
    TDiskWorker worker;
    Log.SetDiskWorker(&worker);
    Tracker->SetDiskWorker(&worker);
    PollUntil(30);
    ASSERT_TRUE(Tracker->SaveState());
    {
        TFlushSpy spy;
        if (!fullDisk) spy.Fail(Log.FileName(), EIO);
        std::optional<TFileSizeLimit> full;
        if (fullDisk) {
            // Room for the state file, none for one more line of the log.
            ASSERT_TRUE(Log.AppendToLogFile(QString(4096, u' ')));
            full.emplace(rlim_t(QFileInfo(Log.FileName()).size()));
        }
        PollUntil(61);  // the cut at 60 s
        worker.Wait();
    }
    EXPECT_EQ(Log.UnsavedCount(), fullDisk ? 1 : 0);  // the flush's is taken in later
    QList<TConnectionFields> saved;
    ASSERT_TRUE(ReadSessionStateFile(StateFile(), &saved));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].PhoneSecondsLogged, 0);
    Log.SetDiskWorker(nullptr);
    Tracker->SetDiskWorker(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tracker, StateAfterAFailedRecord, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? "TheFileTakesNothing" : "TheDiskFailsTheFlush";
                         });

// A version 1 file (no logged parts) still reopens its calls.
TEST_F(TrackerTest, AnOlderStateFileStillReopensItsCall) {
    TConnectionFields saved;
    saved.RasConn = {5, QStringLiteral("Old ISP"), QStringLiteral("modem"), QStringLiteral("ttyS1"),
                     QString()};
    saved.RasStatus.State = LsConnected;
    saved.SessionStart = StartTime() - 100 * OneSecond;
    saved.PhoneSeconds = saved.RasSeconds = 100;
    saved.PhoneSecondsLogged = 999;  // not in a version 1 file
    WriteFile(StateFile(), EncodeSessionState({saved}, 1));
    ASSERT_TRUE(Tracker->LoadState());
    EXPECT_EQ(Connection(0).PhoneSecondsLogged, 0);
    Tracker->ClearConnections();
    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Record(0).ConnName, QStringLiteral("Old ISP"));
    EXPECT_EQ(Record(0).RasSeconds, 100);
    EXPECT_NEAR(Record(0).Start, saved.SessionStart, 1e-9);
}

// A call that ended just before a kill -9 is logged once: the state file
// lost it the moment its record was written.
TEST_F(TrackerTest, ACrashRightAfterARecordNeverLogsThatPartAgain) {
    Script(R"(
0   appear 1 ISP ppp ppp0 Connected
0   appear 2 Other ppp ppp1 Connected
13  disappear 1
)");
    PollUntil(14);  // the state file was last written at the tenth tick
    ASSERT_EQ(Log.Count(), 1);
    MakeTracker();  // killed two seconds after the call ended
    ASSERT_TRUE(Tracker->LoadState());
    ASSERT_EQ(Tracker->Count(), 1);
    EXPECT_EQ(Connection(0).RasConn.EntryName, QStringLiteral("Other"));
    Tracker->PollConnections();
    EXPECT_EQ(Log.Count(), 1);
}

// After a reboot a new link may get the same pid or ifindex: it is a new call.
TEST_F(TrackerTest, ASavedCallMatchesTheSameLinkInstanceOnly) {
    TBootSource source(Clock);
    Tracker->SetSource(source);
    ASSERT_TRUE(source.LoadText(QStringLiteral("0 appear 7 First ppp ppp0 Connected")));
    PollUntil(30);
    Tracker->SaveState();
    MakeTracker();
    Tracker->SetSource(source);
    source.Boot = QStringLiteral("boot-2");
    ASSERT_TRUE(source.LoadText(QStringLiteral("0 appear 7 Second ppp ppp0 Connected")));
    Advance(3600);
    ASSERT_TRUE(Tracker->LoadState());
    Tracker->PollConnections();

    // The saved call is written as it was saved; the new link starts a call of its own.
    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Record(0).ConnName, QStringLiteral("First"));
    EXPECT_NEAR(Record(0).Start, StartTime(), 1e-9);
    ASSERT_EQ(Tracker->Count(), 1);
    EXPECT_EQ(Connection(0).RasConn.EntryName, QStringLiteral("Second"));
    EXPECT_NEAR(Connection(0).SessionStart, Clock.Now(), 1e-9);
}

// Out of the connected state for more than ten seconds: two calls, each with
// its own start; a shorter blip keeps one.
TEST_F(TrackerTest, ALinkThatDropsOutForMoreThanTenSecondsIsTwoCalls) {
    Script(R"(
0    appear 1 ISP ppp ppp0 Connected
0    rate 1 100 100
30   state 1 "Connecting device"
35   state 1 Connected
60   state 1 "Connecting device"
80   state 1 Connected
120  disappear 1
)");
    PollUntil(121);
    ASSERT_EQ(Log.Count(), 2);
    // The first call: 0 to 60 s, connected but for the blip from 30 to 35 s.
    EXPECT_NEAR(Record(0).Start, StartTime(), 1e-9);
    EXPECT_EQ(Record(0).RasSeconds, 53);
    // The second: set up when the gap passed ten seconds, connected from 80 s.
    EXPECT_NEAR(Record(1).Start, StartTime() + 71 * OneSecond, 1e-9);
    EXPECT_EQ(Record(1).RasSeconds, 39);
    EXPECT_EQ(Record(1).TxBytes, 3900);
    EXPECT_EQ(Sounds,
              (QList<int>{SndDisconnect, SndConnect, SndDisconnect, SndConnect, SndDisconnect}));
}

// A comma, CR or LF in a name never breaks the line: each name reads back as
// the record that was written, in the log and in memory alike.
TEST_F(TrackerTest, EveryNameReadsBackAsTheRecordWritten) {
    Script(R"(
0   appear 1 "Vodafone, prepaid" "usb, modem" "tty, 1" Connected
0   appear 2 "  " "" "" Connected
5   disappear 1
5   disappear 2
)");
    PollUntil(6);
    ASSERT_EQ(Log.Count(), 2);
    EXPECT_EQ(Record(0).ConnName, QStringLiteral("Vodafone; prepaid"));
    EXPECT_EQ(Record(0).DevType, QStringLiteral("usb; modem"));
    EXPECT_EQ(Record(0).DevName, QStringLiteral("tty; 1"));
    EXPECT_EQ(Record(1).ConnName, QStringLiteral("Unknow"));
    EXPECT_EQ(Record(1).DevType, QStringLiteral("Unknow"));

    TZuLog reread(Log.FileName(), Clock);
    reread.LoadFile(Log.FileName());
    ASSERT_EQ(reread.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reread.Item(i)->FormatLine(), Record(i).FormatLine()) << i;
        EXPECT_EQ(reread.Item(i)->ConnName, Record(i).ConnName) << i;
        EXPECT_EQ(reread.Item(i)->DevName, Record(i).DevName) << i;
    }
}

TEST(LogNames, CommasAndLineBreaksAreReplacedWhereNamesEnter) {
    const struct {
        const char* Raw;
        const char* Clean;
    } cases[] = {
        {"Vodafone, prepaid", "Vodafone; prepaid"},
        {"two\r\nlines", "two  lines"},
        {"  padded\t", "padded"},
        {",", ";"},
        {"", "Unknow"},
        {" \n ", "Unknow"},
        {"Demo Dial-Up", "Demo Dial-Up"},
        {"x\x7f", "x"},
        {"\xc2\xa0MTS\xc2\xa0", "MTS"},  // no-break spaces at the ends
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanLogName(QString::fromUtf8(c.Raw)), QString::fromUtf8(c.Clean)) << c.Raw;
    EXPECT_EQ(CleanLogText(QString()), QString());  // a device name may stay empty
}

// A hostile state file costs bounded time and writes nothing unreadable.
TEST_F(TrackerTest, AHostileStateFileIsReadToItsFirstPlausibleEntries) {
    TConnectionFields good;
    good.RasConn = {1, QStringLiteral("ISP"), QStringLiteral("ppp"), QStringLiteral("ppp0"),
                    QString()};
    good.RasStatus.State = LsConnected;
    good.SessionStart = StartTime() - 60 * OneSecond;
    good.PhoneSeconds = good.RasSeconds = 60;
    QList<TConnectionFields> entries;
    auto bad = [&](auto change) {
        TConnectionFields f = good;
        change(f);
        entries.append(f);
    };
    bad([](TConnectionFields& f) { f.SessionStart = std::numeric_limits<double>::quiet_NaN(); });
    bad([](TConnectionFields& f) { f.SessionStart = EncodeDateTime(29279, 1, 24); });
    bad([](TConnectionFields& f) { f.SessionStart -= 400; });  // over a year ago
    bad([](TConnectionFields& f) { f.RasSeconds = -5; });
    bad([](TConnectionFields& f) { f.TxBytesLogged = -1; });
    entries.append(good);
    while (entries.size() < 8000) entries.append(good);
    WriteFile(StateFile(), EncodeSessionState(entries));

    TMessageBoxRecorder boxes;
    ASSERT_TRUE(Tracker->LoadState());
    QCoreApplication::processEvents();
    // Only the first 64 entries are read, and of those the five bad ones are
    // left out; the file is kept aside with all of them.
    EXPECT_EQ(Tracker->Count(), 64 - 5);
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(StateFile() + QStringLiteral(".bad")));
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("more than 64")));
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("entry 4 was left out")));
    EXPECT_EQ(ReadFile(StateFile() + QStringLiteral(".bad")), EncodeSessionState(entries));
    Tracker->ClearConnections();
    TZuLog reread(Log.FileName(), Clock);
    EXPECT_EQ(reread.LoadFile(Log.FileName()), 64 - 5);
}

// A state file that cannot be written is told once, when it happens, and
// again only after it could be written in between.
TEST_F(TrackerTest, AStateFileThatCannotBeWrittenIsToldOncePerFault) {
    Script("0 appear 1 ISP ppp ppp0 Connected");
    PollUntil(2);
    ASSERT_TRUE(QDir().mkpath(StateFile()));  // a folder where the file goes
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(Tracker->SaveState());
    EXPECT_FALSE(Tracker->SaveState());
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(StateFile()));
    ASSERT_TRUE(QDir().rmdir(StateFile()));
    EXPECT_TRUE(Tracker->SaveState());
    ASSERT_TRUE(QFile::remove(StateFile()));
    ASSERT_TRUE(QDir().mkpath(StateFile()));
    EXPECT_FALSE(Tracker->SaveState());
    EXPECT_EQ(boxes.Boxes.size(), 2);
    QDir().rmdir(StateFile());
}

}  // namespace
