// The state file: a call that outlives the program, and files that are cut
// short or are not ours.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "app/session_state.h"
#include "file_faults.h"
#include "platform/safe_file.h"
#include "settings/sound.h"
#include "tracker_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Drives the tracker's SaveState and LoadState across restarts, and the encoding below them over
// cut and damaged bytes. The restart tests poll a scripted call, save, replace the tracker with
// MakeTracker, move the clock and load, so the new tracker can know the old counts only from the
// state file. The bad-file tests put the bytes there first, then check where they end up, what the
// message box says and that later saves spare them. The call below is connected from 5 s and last
// seen at 60 s, one tick before it is found gone.
constexpr const char* LongCall = R"(
0   appear 1 "Home ISP" modem ttyS0 "Connecting device"
5   state 1 Connected
0   counters 1 1000000 2000000
5   rate 1 100 300
61  disappear 1
)";

// Saved at 25 s with 20 connected seconds (25 - 5), loaded at 30 s, then polled from 30 s until
// the link is gone at 61 s.
TEST_F(TrackerTest, RestartedDuringTheCallItGoesOnFromTheSavedCounts) {
    Script(LongCall);
    PollUntil(25);
    ASSERT_TRUE(Tracker->SaveState());
    // Killed: the objects go without a record.
    MakeTracker();
    // Only the clock moves here, with no poll, so these five seconds belong to no tracker.
    Advance(5);
    ASSERT_TRUE(Tracker->LoadState());
    EXPECT_TRUE(Tracker->TakeChanged());
    ASSERT_EQ(Tracker->Count(), 1);
    EXPECT_EQ(Connection(0).RasSeconds, 20);
    EXPECT_EQ(Connection(0).RasConn.EntryName, QStringLiteral("Home ISP"));

    PollUntil(61);
    ASSERT_EQ(Log.Count(), 1);
    // The seconds go on from the saved ones (the time away is lost); the
    // bytes come from the link's counters, so none are lost.
    EXPECT_EQ(Record(0).RasSeconds, 20 + (60 - 30));
    EXPECT_EQ(Record(0).PhoneSeconds, 20 + (60 - 30));
    // 55 is 60 - 5, five more than the 50 seconds recorded above: the link's counters ran on while
    // no tracker was there. The 1000000 and 2000000 they started from are not part of the call.
    EXPECT_EQ(Record(0).TxBytes, 100 * 55);
    EXPECT_EQ(Record(0).RxBytes, 300 * 55);
    EXPECT_NEAR(Record(0).Start, StartTime(), 1e-9);
    EXPECT_EQ(Sounds, (QList<int>{SndConnect, SndDisconnect}));  // no second connect sound
}

// One way for a call to end while no tracker runs. Sounds lists what the first poll after the
// restart must play, not what was played before it.
struct TEndedCase {
    const char* Name;
    int SavedAt;  // seconds into the call
    bool Other;   // another link is still listed at the restart
    QList<int> Sounds;
};

class EndedWhileAway : public TrackerTest, public testing::WithParamInterface<TEndedCase> {};

// Whatever SavedAt is, the restart happens at 70 s, after both scripts have ended the call (30 s
// and 61 s). The first poll then finds a loaded entry without its link and must write it with the
// saved counts, adding nothing for the time away.
TEST_P(EndedWhileAway, TheFirstPollWritesTheSavedCounts) {
    Script(GetParam().Other ? R"(
0   appear 1 Call modem ttyS0 "Connecting device"
5   state 1 Connected
5   rate 1 100 300
30  disappear 1
0   appear 9 Other ppp ppp1 Connected
)"
                            : LongCall);
    PollUntil(GetParam().SavedAt);
    ASSERT_TRUE(Tracker->SaveState());
    // A copy, not a reference: MakeTracker destroys the tracker that owns the connection, and the
    // counts are compared after that.
    const TRasConnection saved = Connection(0);
    MakeTracker();
    // Drops the connect sound of the first run, so the list below holds only what follows the
    // restart.
    Sounds.clear();
    Advance(70 - GetParam().SavedAt);
    ASSERT_TRUE(Tracker->LoadState());
    Tracker->PollConnections();

    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Record(0).RasSeconds, saved.RasSeconds);
    EXPECT_EQ(Record(0).PhoneSeconds, saved.PhoneSeconds);
    EXPECT_EQ(Record(0).TxBytes, saved.TxBytes);
    EXPECT_EQ(Sounds, GetParam().Sounds);
    // The other link was listed at the first poll, so it stays tracked and adds no record.
    EXPECT_EQ(Tracker->Count(), GetParam().Other ? 1 : 0);
}

// Saving at 3 s catches the call before it connects at 5 s, so its end plays no sound although a
// record is written. The lambda turns Name into part of the test's name, where only letters and
// digits are allowed and no two may be equal.
INSTANTIATE_TEST_SUITE_P(
    Tracker, EndedWhileAway,
    testing::Values(TEndedCase{"Connected", 20, false, {SndDisconnect}},
                    TEndedCase{"StillDialling", 3, false, {}},
                    TEndedCase{"BesideAnotherLink", 20, true, {SndDisconnect}}),
    [](const testing::TestParamInfo<TEndedCase>& p) { return std::string(p.param.Name); });

// The values are picked to strain the encoding: a name with a comma and letters outside ASCII,
// byte counts above the 4294967295 that 32 bits hold, a negative start counter, and a second entry
// that leaves many fields at their defaults.
QList<TConnectionFields> TwoEntries() {
    TConnectionFields a;
    a.RasConn.Handle = 0x40000007;
    a.RasConn.EntryName = QStringLiteral("Büro, Täglich");
    a.RasConn.DeviceType = QStringLiteral("wwan");
    a.RasConn.DeviceName = QStringLiteral("wwan0");
    a.RasStatus.State = 8192;
    a.SessionStart = EncodeDateTime(2024, 3, 10, 9, 30, 15);
    a.PhoneSeconds = 4000;
    a.RasSeconds = 3990;
    a.TxBytes = 6000000000LL;
    a.RxBytes = 12000000000LL;
    a.CounterBase = true;
    a.TxStart = -42;
    a.RxStart = 5000000000LL;
    TConnectionFields b;
    b.RasConn.Handle = 1234;
    b.RasConn.EntryName = QString();
    b.RasConn.DeviceType = QStringLiteral("modem");
    b.RasConn.DeviceName = QStringLiteral("ttyUSB0");
    b.RasStatus.State = 5;
    b.RasStatus.Error = 678;
    b.PhoneSeconds = 12;
    return {a, b};
}

TEST(SessionStateFile, EveryFieldSurvivesTheRoundTrip) {
    const QList<TConnectionFields> entries = TwoEntries();
    QList<TConnectionFields> back;
    ASSERT_TRUE(DecodeSessionState(EncodeSessionState(entries), &back));
    // Encoding the decoded entries again and comparing the bytes covers the stored fields in one
    // step.
    EXPECT_EQ(EncodeSessionState(back), EncodeSessionState(entries));
    // back still holds two entries here, so decoding an empty list must also clear what the caller
    // passed in.
    ASSERT_TRUE(DecodeSessionState(EncodeSessionState({}), &back));
    EXPECT_TRUE(back.isEmpty());
}

// Tries each length short of the whole file. Below header the bytes are refused; from header up to
// firstEnd they are accepted with no entry; from firstEnd on the first entry comes back. The
// second never does, since the last length tried is still one byte short.
TEST(SessionStateFile, ACutShortFileGivesItsCompleteEntries) {
    const QList<TConnectionFields> entries = TwoEntries();
    const QByteArray whole = EncodeSessionState(entries);
    const qsizetype header = EncodeSessionState({}).size();
    const qsizetype firstEnd = EncodeSessionState({entries[0]}).size();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        QList<TConnectionFields> back;
        const bool ours = DecodeSessionState(whole.left(length), &back);
        EXPECT_EQ(ours, length >= header) << length;
        EXPECT_EQ(back.size(), length >= firstEnd ? 1 : 0) << length;
        if (!back.isEmpty()) {
            EXPECT_EQ(EncodeSessionState({back[0]}), EncodeSessionState({entries[0]}));
        }
    }
}

TEST(SessionStateFile, ADamagedLengthStopsTheReadingThere) {
    QByteArray bytes = EncodeSessionState(TwoEntries());
    // The size of a file with only the first entry is also the offset at which the second one
    // begins. From there 4 steps over the handle and 3 goes to the last byte of the length, which
    // then claims more bytes than the file has left.
    const qsizetype second = EncodeSessionState({TwoEntries()[0]}).size();
    // The second entry's entry-name length, after its handle.
    bytes[second + 4 + 3] = char(0x7f);
    QList<TConnectionFields> back;
    ASSERT_TRUE(DecodeSessionState(bytes, &back));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(EncodeSessionState({back[0]}), EncodeSessionState({TwoEntries()[0]}));
}

// A file that cannot be read whole holds seconds no log has yet: the next
// save must not take them away. It is kept as orvane.sav.bad and told of.
class BadStateFile : public TrackerTest {
  protected:
    // Sets the text that begins the box, so the tests can match the whole start of it: this text,
    // a return, the path, a return.
    BadStateFile() { Messages.Set(QStringLiteral("MsgStateFileBad"), QStringLiteral("Kept as:")); }
    QString BadFile() const { return StateFile() + QStringLiteral(".bad"); }
    // The box comes from the event loop, after the first tick.
    bool LoadState(TMessageBoxRecorder& boxes) {
        // The recorder must still be empty when LoadState returns; a box shown from inside the
        // call would fail the next line. Running the events then delivers it.
        const bool reopened = Tracker->LoadState();
        EXPECT_TRUE(boxes.Boxes.isEmpty());
        QCoreApplication::processEvents();
        return reopened;
    }
};

TEST_F(BadStateFile, OneThatIsNotOursOrNewerIsKeptAsideAndTold) {
    QByteArray newer = EncodeSessionState(TwoEntries());
    // The format number starts at byte 8. One more than SessionStateVersion gives the format 3
    // named in the expected reason.
    newer[8] = char(SessionStateVersion + 1);
    QByteArray unknown = EncodeSessionState(TwoEntries());
    unknown[8] = 0;
    // The layout of the 596-byte records a dial-up accountant of another
    // platform writes: size fields first, no header.
    QByteArray foreign(596, '\0');
    foreign[0] = char(0x9c);
    foreign[1] = 0x01;
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Reason;
    } cases[] = {
        {"text", "not a state file at all, just text\n", QStringLiteral("not a state file")},
        {"foreign", foreign, QStringLiteral("not a state file")},
        {"newer", newer, QStringLiteral("written by a newer Orvane (format 3")},
        {"format 0", unknown, QStringLiteral("unknown format 0")},
        {"header cut short", EncodeSessionState({}).left(10), QStringLiteral("cut short")},
        {"empty", QByteArray(), QStringLiteral("not a state file")},
    };
    // Each case replaces the bad file of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(StateFile(), c.Bytes);
        // A new recorder for each case, so that the count of one box below is for this case alone.
        TMessageBoxRecorder boxes;
        EXPECT_FALSE(LoadState(boxes));
        EXPECT_EQ(Tracker->Count(), 0);
        EXPECT_FALSE(QFileInfo::exists(StateFile()));
        EXPECT_EQ(ReadFile(BadFile()), c.Bytes);
        ASSERT_EQ(boxes.Boxes.size(), 1);
        const QString text = boxes.Boxes[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Kept as:\r") + BadFile() + u'\r'))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.Reason)) << text.toStdString();
        // The close that follows, with nothing tracked, leaves it.
        Tracker->SaveState();
        EXPECT_EQ(ReadFile(BadFile()), c.Bytes);
    }
    // No file, nothing to keep.
    QFile::remove(BadFile());
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(LoadState(boxes));
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(BadFile()));
}

TEST_F(BadStateFile, ADamagedTailIsKeptAsideAndTheCompleteEntriesSavedAgain) {
    const QByteArray whole = EncodeSessionState(TwoEntries());
    // Three bytes less damage only the second entry; the first is still complete and is reopened.
    const QByteArray cut = whole.left(whole.size() - 3);
    WriteFile(StateFile(), cut);
    TMessageBoxRecorder boxes;
    EXPECT_TRUE(LoadState(boxes));
    ASSERT_EQ(Tracker->Count(), 1);
    EXPECT_EQ(Connection(0).Handle(), 0x40000007u);
    EXPECT_EQ(Connection(0).SessionTxBytes(), 6000000000LL);
    // The bytes set aside are the damaged ones as found, not the shortened list that is saved
    // again.
    EXPECT_EQ(ReadFile(BadFile()), cut);
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("entry 2 is damaged or cut short")));
    // A crash now still finds the reopened call.
    QList<TConnectionFields> back;
    ASSERT_TRUE(ReadSessionStateFile(StateFile(), &back));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].RasConn.Handle, 0x40000007u);
}

// Where it cannot be renamed, it stays as it is for the run.
TEST_F(BadStateFile, OneThatCannotBeSetAsideIsNeverWrittenOver) {
    // A folder with something in it holds the .bad name, so the state file cannot be renamed to
    // it.
    ASSERT_TRUE(QDir().mkpath(BadFile() + QStringLiteral("/full")));
    const QByteArray bytes("not ours");
    WriteFile(StateFile(), bytes);
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(LoadState(boxes));
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Kept as:\r") + StateFile() + u'\r'));
    // A live call gives the first SaveState something to write. After ClearConnections nothing is
    // tracked, the case in which a save would otherwise delete the file. Both must return false
    // and leave the bytes alone.
    Script("0 appear 1 ISP ppp ppp0 Connected");
    PollUntil(2);
    EXPECT_FALSE(Tracker->SaveState());
    Tracker->ClearConnections();
    EXPECT_FALSE(Tracker->SaveState());
    EXPECT_EQ(ReadFile(StateFile()), bytes);
    EXPECT_EQ(Log.Count(), 1);
}

TEST(SessionStateFile, AFullDiskKeepsTheOldFileWhole) {
    const QString path = NewTempDir(QStringLiteral("state")) + QStringLiteral("/orvane.sav");
    ASSERT_TRUE(WriteSessionStateFile(path, TwoEntries()));
    const QByteArray old = ReadFile(path);
    // 2 to 15 kB: all of it would wait in Qt's buffer for the unchecked last flush.
    QList<TConnectionFields> many;
    for (int i = 0; i < 60; ++i) many += TwoEntries();
    const qsizetype size = EncodeSessionState(many).size();
    ASSERT_GT(size, 2 * 1024);
    ASSERT_LT(size, 15 * 1024);
    QString error;
    bool written;
    {
        // The limit lasts only for this block, so the checks after it run without it. At 1024
        // bytes it is below the size asserted above, which makes the write fail with EFBIG.
        TFileSizeLimit limit(1024);
        written = WriteSessionStateFile(path, many, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error.toStdString(), SystemReason(EFBIG).toStdString());
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("orvane.sav")});
    // The mask leaves out Qt's 0x0700 bits, which tell the rights of the current user and not of
    // the owner, group or others.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, PrivateFileRights);
}

TEST_F(TrackerTest, AStateFileThatIsNotAFileIsRefusedAtOnce) {
    const QString outside =
        WriteFile(NewTempDir(QStringLiteral("outside")) + QStringLiteral("/target"), "not ours");
    Script(LongCall);
    double seconds = 1;
    for (const TOddFile kind : AllOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        if (!MakeOddFile(kind, StateFile(), outside)) {
            std::printf("skipped %s: this process cannot make one\n", OddFileName(kind));
            continue;
        }
        // Two more seconds of polling in each round make sure the call is tracked, so SaveState
        // has something it would write.
        PollUntil(seconds += 2);
        ASSERT_EQ(Tracker->Count(), 1);
        EXPECT_FALSE(Tracker->SaveState());

        TMessageBoxRecorder boxes;
        QElapsedTimer timer;
        timer.start();
        // A FIFO would block the first tick in its open for ever.
        EXPECT_FALSE(Tracker->LoadState());
        EXPECT_LT(timer.elapsed(), 5000);
        // Unlike a file with bad contents, this one is reported before LoadState returns; no
        // events are run here.
        ASSERT_EQ(boxes.Boxes.size(), 1);
        EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("LoadState IO Error:\r") +
                                                   StateFile() + u'\r'));
        // Nothing tracked now: still it is not taken away.
        EXPECT_FALSE(Tracker->SaveState());

        const QFileInfo info(StateFile());
        EXPECT_EQ(info.isSymLink(), kind == TOddFile::SymLink);
        EXPECT_EQ(info.isDir(), kind == TOddFile::Folder);
        // exists follows a link and is false when the target is missing, so a link counts by
        // itself.
        EXPECT_TRUE(info.exists() || info.isSymLink());
        // Neither the save nor the load reached through a link to change its target.
        EXPECT_EQ(ReadFile(outside), "not ours");
        if (kind == TOddFile::Folder)
            QDir(StateFile()).removeRecursively();
        else
            QFile::remove(StateFile());
    }
}

}  // namespace
