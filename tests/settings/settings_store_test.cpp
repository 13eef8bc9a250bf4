/*
 * Checks TSettingsStore against real ini files: what is written, how odd or foreign values read,
 * and what happens when the file cannot be written or holds an entry that is too long. A test
 * typically writes through one store and reads through a second one or straight from the file, so
 * that values still in memory cannot pass for stored ones. A repair of overlong lines happens
 * while a store is being constructed, so the message box recorder and the log must be set up
 * before that. FindLongSettingsLines, which finds such lines, is also tested alone with a small
 * limit.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "file_faults.h"
#include "platform/diagnostic_log.h"
#include "platform/safe_file.h"
#include "test_support.h"

using namespace orvane;
using orvane::test::NewTempDir;
using orvane::test::ReadFile;
using orvane::test::TempRoot;
using orvane::test::TMessageBoxRecorder;
using orvane::test::WriteFile;

namespace {

// A store on a file of its own, so tests do not see each other's values.
QString FreshIni() { return NewTempDir(QStringLiteral("store")) + QStringLiteral("/Orvane.conf"); }

// A path whose folder is a plain file: nothing can ever be written there.
QString BlockedIni() {
    const QString blocker = NewTempDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    WriteFile(blocker, "x");
    return blocker + QStringLiteral("/Orvane.conf");
}

TEST(SettingsStore, UserStoreIsTheIniFileInTheConfigFolder) {
    // Without a path the store picks the user's own file, which lies under the temporary root in
    // these tests.
    TSettingsStore store;
    EXPECT_EQ(QFileInfo(store.FileName()).absoluteFilePath().toStdString(),
              QFileInfo(TempRoot() + QStringLiteral("/config/ZuSoft/Orvane.conf"))
                  .absoluteFilePath()
                  .toStdString());

    // Every write is on disk when it returns, without a sync of the caller.
    ASSERT_TRUE(
        store.WriteText(QStringLiteral("Options"), QStringLiteral("HotKey"), QStringLiteral("K")));
    // The store is still alive here, so its destructor cannot be what wrote the file.
    EXPECT_TRUE(ReadFile(store.FileName()).contains("HotKey=K"));
    EXPECT_EQ(
        TSettingsStore().ReadText(QStringLiteral("Options"), QStringLiteral("HotKey"), QString()),
        QStringLiteral("K"));
    // The other tests use files of their own, but this one is at a fixed place; emptying it keeps
    // the value from anyone who opens the default store later.
    EXPECT_EQ(store.DeleteKeyTree(QString()), 0);
}

TEST(SettingsStore, EveryKindRoundTripsThroughTheFile) {
    const QString ini = FreshIni();
    const QByteArray placement = QByteArray::fromHex(
        "2c000000000000000100000000000000ffffffffffffffffffffffff0a000000140000006e000000c8000000");
    ASSERT_EQ(placement.size(), 44);
    // The fraction .75 is exact in binary, so the value can be compared with == after the round
    // trip.
    const TDateTime moment = 45000.75;
    {
        TSettingsStore store(ini);
        EXPECT_TRUE(store.WriteText(QStringLiteral("InfoPanel"), QStringLiteral("FontName"),
                                    QStringLiteral("DejaVu Sans, Book; =x")));
        // An empty text is a stored value, different from a missing one: reading it below gives
        // the empty text and not "def".
        EXPECT_TRUE(store.WriteText(QStringLiteral("Main"), QStringLiteral("Language"), QString()));
        // The top bit is set, so as a signed number this is 2147483663 - 4294967296 = -2147483633,
        // the form found in the file.
        EXPECT_TRUE(store.WriteInteger(QStringLiteral("InfoPanel"), QStringLiteral("BgColor"),
                                       int32_t(0x8000000F)));
        EXPECT_TRUE(store.WriteInteger(QStringLiteral("Main"), QStringLiteral("HSplit"), 250));
        EXPECT_TRUE(store.WriteBool(QStringLiteral("Options"), QStringLiteral("KeepZero"), true));
        EXPECT_TRUE(store.WriteBool(QStringLiteral("Options"), QStringLiteral("DropEach"), false));
        EXPECT_TRUE(
            store.WriteBinary(QStringLiteral("Main"), QStringLiteral("Placement"), placement));
        // Either slash names the same subsection.
        EXPECT_TRUE(store.WriteDateTime(QStringLiteral("Main\\Filter"), QStringLiteral("FirstDate"),
                                        moment));
        // Slashes at either end of a section name are dropped, so this lands beside FirstDate.
        EXPECT_TRUE(
            store.WriteInteger(QStringLiteral("\\Main\\Filter\\"), QStringLiteral("Preset"), 3));
    }

    // The stored forms: texts, decimal integers, "1"/"0" booleans.
    const QByteArray text = ReadFile(ini);
    EXPECT_TRUE(text.contains("BgColor=-2147483633")) << text.constData();
    EXPECT_TRUE(text.contains("HSplit=250"));
    EXPECT_TRUE(text.contains("KeepZero=1"));
    EXPECT_TRUE(text.contains("DropEach=0"));
    EXPECT_TRUE(text.contains("[Main]"));
    // QSettings keeps one level as the header and writes deeper ones into the key, with a
    // backslash between.
    EXPECT_TRUE(text.contains("Filter\\Preset=3"));

    TSettingsStore store(ini);
    EXPECT_EQ(store.ReadText(QStringLiteral("InfoPanel"), QStringLiteral("FontName"), QString()),
              QStringLiteral("DejaVu Sans, Book; =x"));
    EXPECT_EQ(
        store.ReadText(QStringLiteral("Main"), QStringLiteral("Language"), QStringLiteral("def")),
        QString());
    EXPECT_EQ(store.ReadInteger(QStringLiteral("InfoPanel"), QStringLiteral("BgColor"), 0),
              int32_t(0x8000000F));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Main"), QStringLiteral("HSplit"), 0), 250);
    EXPECT_TRUE(store.ReadBool(QStringLiteral("Options"), QStringLiteral("KeepZero"), false));
    EXPECT_FALSE(store.ReadBool(QStringLiteral("Options"), QStringLiteral("DropEach"), true));
    EXPECT_EQ(store.ReadBinary(QStringLiteral("Main"), QStringLiteral("Placement")), placement);
    TDateTime read = 0;
    EXPECT_TRUE(
        store.ReadDateTime(QStringLiteral("Main/Filter"), QStringLiteral("FirstDate"), &read));
    EXPECT_EQ(read, moment);
    // The date-time is the little-endian double itself.
    QByteArray raw = store.ReadBinary(QStringLiteral("Main/Filter"), QStringLiteral("FirstDate"));
    ASSERT_EQ(raw.size(), 8);
    // 45000.75 is 0x40E5F91800000000 as a double; the bytes are that number from its low end.
    EXPECT_EQ(raw, QByteArray::fromHex("0000000018f9e540"));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Main/Filter"), QStringLiteral("Preset"), 0), 3);
    // Only the name below Main is given, not the path Main/Filter.
    EXPECT_EQ(store.SubSections(QStringLiteral("Main")), QStringList{QStringLiteral("Filter")});
}

// One stored text with the answers expected from three reads. Where the two booleans differ, the
// text was unreadable and each read gave its own default; where they agree, the value decided.
struct TReadCase {
    const char* Stored;  // nullptr: no value at all
    int32_t Integer;     // read with the default 7
    bool BoolDefFalse;
    bool BoolDefTrue;
};

TEST(SettingsStore, BadAndOddTextsReadAsTheKindsSay) {
    const TReadCase cases[] = {
        {nullptr, 7, false, true},
        {"", 7, false, true},
        {"yes", 7, false, true},
        {"0x1", 1, true, true},
        {"0", 0, false, false},
        {"1", 1, true, true},
        {"-5", -5, true, true},
        {"0xFFFFFFFF", -1, true, true},
        {"0x8000000F", int32_t(0x8000000F), true, true},
        {"0X1f", 31, true, true},
        {"0x", 7, false, true},  // too short to be hexadecimal
        {"0x1G", 7, false, true},
        {"0x100000000", 7, false, true},  // more than 32 bits
        {"0x0x1", 7, false, true},
        {"2147483647", 2147483647, true, true},
        {"-2147483648", std::numeric_limits<int32_t>::min(), true, true},
        {"2147483648", 7, false, true},  // beyond 32 bits
        {"1.5", 7, false, true},
        {"12abc", 7, false, true},
        {" 42 ", 42, true, true},
    };
    QByteArray file = "[T]\n";
    int n = 0;
    for (const auto& c : cases) {
        // The quotes keep the blanks of " 42 ", which QSettings would otherwise strip before the
        // store sees them. A row without a text writes no line but still uses up its number, so v0
        // is missing from the file.
        if (c.Stored) file += "v" + QByteArray::number(n) + "=\"" + c.Stored + "\"\n";
        ++n;
    }
    const QString ini = WriteFile(FreshIni(), file);
    TSettingsStore store(ini);
    // Counts again from 0 so that each row meets the name it was written under.
    n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("v") + QString::number(n++);
        const QString section = QStringLiteral("T");
        EXPECT_EQ(store.ReadInteger(section, name, 7), c.Integer)
            << (c.Stored ? c.Stored : "(missing)");
        EXPECT_EQ(store.ReadBool(section, name, false), c.BoolDefFalse)
            << (c.Stored ? c.Stored : "(missing)");
        EXPECT_EQ(store.ReadBool(section, name, true), c.BoolDefTrue)
            << (c.Stored ? c.Stored : "(missing)");
    }
    // A missing section is a missing value.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Nowhere"), QStringLiteral("v3"), 7), 7);
    EXPECT_EQ(store.ReadText(QStringLiteral("Nowhere"), QStringLiteral("v3"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(SettingsStore, AValueOfAnotherKindGivesTheDefault) {
    const QString ini = WriteFile(FreshIni(),
                                  "[K]\n"
                                  "bytes=@ByteArray(42)\n"
                                  "rect=@Rect(1 2 3 4)\n"
                                  "list=ppp*, wwan*\n"
                                  "short=@ByteArray(1234567)\n"
                                  "text=12345678\n");
    TSettingsStore store(ini);
    const QString k = QStringLiteral("K");
    EXPECT_EQ(store.ReadText(k, QStringLiteral("bytes"), QStringLiteral("def")),
              QStringLiteral("def"));
    // The bytes 42 would make a valid number; the kind is what rules them out, since QSettings
    // reads @ByteArray as bytes and not as text.
    EXPECT_EQ(store.ReadInteger(k, QStringLiteral("bytes"), 9), 9);
    EXPECT_TRUE(store.ReadBool(k, QStringLiteral("bytes"), true));
    EXPECT_EQ(store.ReadText(k, QStringLiteral("rect"), QStringLiteral("def")),
              QStringLiteral("def"));
    // An unquoted list typed by hand is still the text it looks like.
    EXPECT_EQ(store.ReadText(k, QStringLiteral("list"), QString()), QStringLiteral("ppp*,wwan*"));
    // Raw values: text is no raw value, and a date-time is exactly 8 bytes.
    EXPECT_TRUE(store.ReadBinary(k, QStringLiteral("text")).isEmpty());
    // A mark that must still be there at the end: a read that fails leaves the caller's variable
    // alone.
    TDateTime moment = 5;
    EXPECT_FALSE(store.ReadDateTime(k, QStringLiteral("short"), &moment));
    // Eight characters long, so the length alone would let it through; it is refused for being a
    // text.
    EXPECT_FALSE(store.ReadDateTime(k, QStringLiteral("text"), &moment));
    EXPECT_FALSE(store.ReadDateTime(k, QStringLiteral("missing"), &moment));
    // The write succeeds because it just stores eight bytes; reading is where a value that is not
    // a number is turned away.
    EXPECT_TRUE(
        store.WriteDateTime(k, QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(store.ReadDateTime(k, QStringLiteral("nan"), &moment));
    EXPECT_EQ(moment, 5);
}

TEST(SettingsStore, DeleteKeyTreeRemovesTheWholeTreeOnly) {
    const QString ini = FreshIni();
    TSettingsStore store(ini);
    store.WriteInteger(QStringLiteral("Main"), QStringLiteral("HSplit"), 1);
    store.WriteInteger(QStringLiteral("Main\\Filter"), QStringLiteral("Preset"), 2);
    store.WriteInteger(QStringLiteral("Main\\Tree\\Deep"), QStringLiteral("Mode"), 3);
    // Begins with the letters of Main, so deleting by a bare prefix instead of a whole section
    // name would take it too.
    store.WriteInteger(QStringLiteral("MainOther"), QStringLiteral("Keep"), 4);
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("Keep"), 5);

    EXPECT_EQ(store.DeleteKeyTree(QStringLiteral("Nope")), TSettingsStore::NotFound);
    EXPECT_EQ(store.DeleteKeyTree(QStringLiteral("Main\\Nope")), TSettingsStore::NotFound);
    // Both refused deletions left the five values as they were.
    EXPECT_EQ(store.Settings().allKeys().size(), 5);

    // Takes HSplit, Filter/Preset and Tree/Deep/Mode, at three different depths, in one call.
    EXPECT_EQ(store.DeleteKeyTree(QStringLiteral("Main")), 0);
    TSettingsStore reread(ini);
    EXPECT_EQ(reread.Settings().allKeys(),
              (QStringList{QStringLiteral("MainOther/Keep"), QStringLiteral("Options/Keep")}));
    EXPECT_FALSE(reread.SectionExists(QStringLiteral("Main\\Filter")));
    EXPECT_EQ(reread.DeleteKeyTree(QStringLiteral("Main")), TSettingsStore::NotFound);

    // The whole root.
    EXPECT_EQ(reread.DeleteKeyTree(QString()), 0);
    EXPECT_TRUE(TSettingsStore(ini).Settings().allKeys().isEmpty());
    // The root follows the same rule as a section: with nothing left in it, it is not found.
    EXPECT_EQ(reread.DeleteKeyTree(QString()), TSettingsStore::NotFound);
}

TEST(SettingsStore, SectionsExistWhileTheyHoldSomething) {
    TSettingsStore store(FreshIni());
    EXPECT_FALSE(store.SectionExists(QStringLiteral("Main")));
    // The second argument says whether a missing section will do: with false it must exist
    // already, with true it need not.
    EXPECT_FALSE(store.OpenSection(QStringLiteral("Main"), false));
    EXPECT_TRUE(store.OpenSection(QStringLiteral("Main"), true));

    // A section holding only a subsection exists.
    store.WriteInteger(QStringLiteral("Main\\Filter"), QStringLiteral("Preset"), 1);
    EXPECT_TRUE(store.SectionExists(QStringLiteral("Main")));
    EXPECT_TRUE(store.OpenSection(QStringLiteral("Main/Filter"), false));

    // Emptied again: gone.
    EXPECT_TRUE(store.DeleteValue(QStringLiteral("Main\\Filter"), QStringLiteral("Preset")));
    // The answer tells whether there was a value to delete, so a second call gives false.
    EXPECT_FALSE(store.DeleteValue(QStringLiteral("Main\\Filter"), QStringLiteral("Preset")));
    EXPECT_FALSE(store.SectionExists(QStringLiteral("Main\\Filter")));
    // Main held nothing but Filter, so it disappears together with the last value below it.
    EXPECT_FALSE(store.SectionExists(QStringLiteral("Main")));
}

TEST(SettingsStore, AFileThatCannotBeWrittenAnswersFalse) {
    TSettingsStore store(BlockedIni());
    EXPECT_FALSE(
        store.WriteText(QStringLiteral("Options"), QStringLiteral("HotKey"), QStringLiteral("K")));
    EXPECT_FALSE(store.WriteBinary(QStringLiteral("Main"), QStringLiteral("Placement"),
                                   QByteArray(44, 'x')));

    store.BeginBatch();
    // Inside a batch the write answers true even here; the failure shows at EndBatch, so callers
    // of a batch must look at that answer.
    EXPECT_TRUE(store.WriteBool(QStringLiteral("Options"), QStringLiteral("KeepZero"), true));
    EXPECT_FALSE(store.EndBatch());
}

TEST(SettingsStore, ADamagedFileStillTakesWritesAndReportsThemWritten) {
    // An unclosed section header is a format error for QSettings, which must
    // not make every later write look failed.
    const QString ini = WriteFile(FreshIni(), "[Options\nKeepZero=0\n");
    TSettingsStore store(ini);
    EXPECT_TRUE(store.WriteBool(QStringLiteral("Options"), QStringLiteral("Backup"), false));
    // A second write, in case the error of the first reading stays with the QSettings object.
    EXPECT_TRUE(store.WriteBool(QStringLiteral("Options"), QStringLiteral("DropEach"), true));
    // New stores, so both answers come from the file; each default is the opposite of the value
    // written.
    EXPECT_FALSE(
        TSettingsStore(ini).ReadBool(QStringLiteral("Options"), QStringLiteral("Backup"), true));
    EXPECT_TRUE(
        TSettingsStore(ini).ReadBool(QStringLiteral("Options"), QStringLiteral("DropEach"), false));
}

TEST(SettingsStore, ABatchWritesTheFileAtItsEnd) {
    const QString ini = FreshIni();
    TSettingsStore store(ini);
    store.BeginBatch();
    // Batches nest: each BeginBatch needs its own EndBatch, and a write may still come between the
    // two ends.
    store.BeginBatch();
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("DropPeriod"), 45);
    EXPECT_TRUE(store.EndBatch());
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("RemindPeriod"), 5);
    EXPECT_TRUE(store.EndBatch());
    const QByteArray text = ReadFile(ini);
    EXPECT_TRUE(text.contains("DropPeriod=45"));
    EXPECT_TRUE(text.contains("RemindPeriod=5"));
}

TEST(SettingsStore, ALineOverTheLimitIsLeftOutAndTheFileKeptBesideIt) {
    const QString ini = FreshIni();
    const QByteArray original = "[Options]\nKeepZero=0\nHotKey=" + QByteArray(70000, 'k') +
                                "\nPriceCount=2\n\n[Main]\nLanguage=DE\n";
    WriteFile(ini, original);
    const QString diag = NewTempDir(QStringLiteral("diag")) + QStringLiteral("/errlog.txt");
    // On just while the store is built, since that is when the file is checked and repaired.
    SetDiagnosticLog(diag, test::StillClock());
    TMessageBoxRecorder boxes;
    TSettingsStore store(ini);
    StopDiagnosticLog();

    const QString aside = ini + QStringLiteral(".orig");
    EXPECT_EQ(
        store.ReadText(QStringLiteral("Options"), QStringLiteral("HotKey"), QStringLiteral("-")),
        QStringLiteral("-"));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Options"), QStringLiteral("KeepZero"), 1), 0);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), 0), 2);
    EXPECT_EQ(store.ReadText(QStringLiteral("Main"), QStringLiteral("Language"), QString()),
              QStringLiteral("DE"));
    // Names the copy made by this construction; it is empty when nothing was left out.
    EXPECT_EQ(store.SetAsideFile(), aside);
    EXPECT_EQ(ReadFile(aside), original);
    // Qt reports the rights of the current user as a separate group of bits, 0x0700, beside those
    // of the owner. The mask leaves that group out and keeps owner 0x7000, group 0x0070 and other
    // 0x0007.
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    EXPECT_EQ(QFileInfo(aside).permissions() & ownerGroupOther,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // the user's alone
    // The long line goes together with its line end; the other bytes, the blank line included, are
    // as before.
    EXPECT_EQ(ReadFile(ini),
              QByteArray("[Options]\nKeepZero=0\nPriceCount=2\n\n[Main]\nLanguage=DE\n"));

    ASSERT_EQ(boxes.Boxes.size(), 1);
    const QString text = QStringLiteral(
                             "Orvane left line 3 of %1 out of its settings: it is longer than "
                             "65536 bytes. The file as it was is kept as %2.")
                             .arg(ini, aside);
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Orvane"));
    EXPECT_EQ(boxes.Boxes[0].Text, text);
    EXPECT_EQ(boxes.Boxes[0].Flags, unsigned(MbOk | MbIconWarning));
    EXPECT_TRUE(ReadFile(diag).contains((QStringLiteral("Settings: ") + text).toUtf8()));

    // The next start finds nothing to leave out; a later repair keeps the first copy.
    {
        TMessageBoxRecorder again;
        EXPECT_EQ(TSettingsStore(ini).SetAsideFile(), QString());
        EXPECT_TRUE(again.Boxes.isEmpty());
    }
    WriteFile(ini, original);
    // The name .orig is taken by the first copy, so the second gets a number, beginning at 2.
    EXPECT_EQ(TSettingsStore(ini).SetAsideFile(), aside + QStringLiteral(".2"));
    EXPECT_EQ(ReadFile(aside), original);
}

TEST(SettingsStore, EntriesOverLineEndsAreMeasuredAsQSettingsJoinsThem) {
    QByteArray lines;
    // 2000 lines of 41 bytes make 82000. No single line comes near the limit, so only measuring
    // the joined entry can find them.
    for (int i = 0; i < 2000; ++i) lines += "0123456789012345678901234567890123456789\n";
    QByteArray joined = lines;
    // A backslash before the line end makes QSettings read on in the next line, the other way for
    // an entry to span lines.
    joined.replace("\n", "\\\n");
    const QByteArray file = "[Options]\nBefore=1\nQuoted=\"" + lines +
                            "\"\nMiddle=2\nJoined=" + joined + "end\nAfter=3\n[" +
                            QByteArray(70000, 's') + "]\nKeepZero=0\n[Main]\nLanguage=DE\n";
    const QString ini = WriteFile(FreshIni(), file);
    TMessageBoxRecorder boxes;
    TSettingsStore store(ini);
    const QString options = QStringLiteral("Options");
    EXPECT_EQ(store.ReadInteger(options, QStringLiteral("Before"), 0), 1);
    EXPECT_FALSE(store.ValueExists(options, QStringLiteral("Quoted")));
    EXPECT_EQ(store.ReadInteger(options, QStringLiteral("Middle"), 0), 2);
    EXPECT_FALSE(store.ValueExists(options, QStringLiteral("Joined")));
    EXPECT_EQ(store.ReadInteger(options, QStringLiteral("After"), 0), 3);
    // The entries under the long header do not slip into the section before it.
    EXPECT_FALSE(store.ValueExists(options, QStringLiteral("KeepZero")));
    EXPECT_EQ(store.ReadText(QStringLiteral("Main"), QStringLiteral("Language"), QString()),
              QStringLiteral("DE"));
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(
        QStringLiteral("Orvane left lines 3 to 2003, 2005 to 4005 and 4007 to 4008 of ")))
        << boxes.Boxes[0].Text.toStdString();
}

TEST(SettingsStore, WithoutRoomForTheCopyTheFileIsReadAsItIs) {
    const QString ini = FreshIni();
    const QByteArray original = "[Options]\nHotKey=" + QByteArray(70000, 'k') + "\n";
    WriteFile(ini, original);
    WriteFile(ini + QStringLiteral(".orig"), "an older copy");
    // Fills .orig.2 to .orig.999, so with .orig itself taken there is no name left for a copy.
    for (int n = 2; n < 1000; ++n)
        WriteFile(ini + QStringLiteral(".orig.") + QString::number(n), "");
    TMessageBoxRecorder boxes;
    TSettingsStore store(ini);
    EXPECT_EQ(store.SetAsideFile(), QString());
    // Without a copy nothing may be removed, or the long value would be lost for good; it stays
    // readable at its full 70000 characters.
    EXPECT_EQ(ReadFile(ini), original);
    EXPECT_EQ(ReadFile(ini + QStringLiteral(".orig")), QByteArray("an older copy"));
    EXPECT_EQ(store.ReadText(QStringLiteral("Options"), QStringLiteral("HotKey"), QString()).size(),
              70000);
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_EQ(
        boxes.Boxes[0].Text,
        QStringLiteral("Line 2 of %1 is longer than 65536 bytes. Orvane could not keep a copy "
                       "of the file beside it to leave the line out, so the settings are "
                       "read as they are.")
            .arg(ini));
}

TEST(FindLongSettingsLines, FollowsQSettingsOverQuotesBackslashesAndComments) {
    // Want holds first and last line of each range, counted from 1 and both included; an empty
    // list means nothing is too long.
    struct TCase {
        const char* Note;
        QByteArray Text;
        QList<TLineRange> Want;
    };
    // A limit of 8 bytes.
    const TCase cases[] = {
        {"a long line", "a=1\nb=123456789\nc=2\n", {{2, 2}}},
        {"the limit itself is fine", "a=123456\n", {}},
        {"CR LF and CR count lines", "a=1\r\nb=123456789\r\nc\rd=123456789", {{2, 2}, {4, 4}}},
        {"a quoted value runs over line ends", "a=\"1\n2\n3\n4\"\nb=1\n", {{1, 4}}},
        {"a short one is fine", "a=\"1\n2\"\nb=1", {}},
        {"a backslash joins lines", "a=12\\\n34\\\n56\nb=1\n", {{1, 3}}},
        {"an escaped quote opens nothing", "a=\\\"1\nb=2\nc=3\n", {}},
        {"an escaped backslash joins nothing", "a=1\\\\\nb=12345\n", {}},
        {"a long comment", ";123456789\na=1\n", {{1, 1}}},
        {"a blank line of spaces", "a=1\n          \nb=2", {{2, 2}}},
        {"a semicolon ends the entry", "a=1;\"\nb=2\nc=3\n", {}},
        {"not inside quotes", "a=\";\nb=2\"\n", {{1, 2}}},
        {"quotes in a comment open nothing", ";\"\na=1\nb=2\n", {}},
        {"a long header takes its section along",
         "[123456789]\na=1\n;c\nb=2\n[S]\nc=3\n",
         {{1, 2}, {4, 4}}},
        {"after a byte-order mark too", "\xEF\xBB\xBF[1234567]\na=1\n", {{1, 2}}},
        {"an open quote runs to the end", "a=1\nb=\"x\nc=2\nd=3\n", {{2, 4}}},
    };
    for (const TCase& c : cases) {
        const QString file = WriteFile(FreshIni(), c.Text);
        // The limit counts bytes of the whole entry, with the line ends inside it: a="1, 2, 3 and
        // 4" over four lines is 11 and too long, while a="1 and 2" over two is 7. Exactly 8 still
        // passes. After the long header a=1 and b=2 are reported but the comment between them is
        // not, which gives two ranges.
        EXPECT_EQ(FindLongSettingsLines(file, 8), c.Want) << c.Note;
    }
    // A missing file is the normal state before the first write and must not count as an error.
    // The limit is left at its default here.
    EXPECT_TRUE(FindLongSettingsLines(FreshIni()).isEmpty());  // no file
}

TEST(SettingsStore, AFullDiskKeepsTheOldFileWhole) {
    const QString ini = FreshIni();
    {
        TSettingsStore store(ini);
        ASSERT_TRUE(store.WriteText(QStringLiteral("Options"), QStringLiteral("Price0"),
                                    QStringLiteral("a rule")));
        ASSERT_TRUE(
            store.WriteInteger(QStringLiteral("Options"), QStringLiteral("DropPeriod"), 45));
    }
    // The state that has to survive, byte for byte, each failed attempt below.
    const QByteArray old = ReadFile(ini);
    // A file of 2 to 15 kB: QSettings of Qt 6.4 writes it through a QSaveFile
    // whose commit does not see its last flush fail, and reports no error.
    for (const int size : {2 * 1024, 8 * 1024, 15 * 1024}) {
        SCOPED_TRACE(size);
        TSettingsStore store(ini);
        bool written, batch;
        {
            // Stands in for the full disk: files cannot grow past 1024 bytes while this object
            // lives. The inner block ends it before the checks.
            orvane::test::TFileSizeLimit limit(1024);
            // Each size tried is above the limit, so the new file cannot be completed.
            written = store.WriteText(QStringLiteral("Options"), QStringLiteral("Price1"),
                                      QString(size, u'r'));
            store.BeginBatch();
            store.WriteText(QStringLiteral("Main"), QStringLiteral("Language"),
                            QString(size, u'l'));
            // The single write and the batch are checked apart, as they report a failure at
            // different points.
            batch = store.EndBatch();
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(batch);
        EXPECT_EQ(ReadFile(ini), old);
        // The folder may hold nothing but the settings file, so a half-written temporary file must
        // have been removed.
        EXPECT_EQ(QDir(QFileInfo(ini).path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("Orvane.conf")});
        TSettingsStore again(ini);
        EXPECT_EQ(again.ReadText(QStringLiteral("Options"), QStringLiteral("Price0"), QString()),
                  QStringLiteral("a rule"));
        EXPECT_EQ(again.ReadInteger(QStringLiteral("Options"), QStringLiteral("DropPeriod"), 0),
                  45);
        // The failed value must not turn up for a new store either, which reads only the old file.
        EXPECT_FALSE(again.ValueExists(QStringLiteral("Options"), QStringLiteral("Price1")));
    }
    // With room on the disk the same write goes through, and leaves nothing beside.
    TSettingsStore store(ini);
    // The largest of the sizes that failed, so the limit and not the length was the cause.
    EXPECT_TRUE(store.WriteText(QStringLiteral("Options"), QStringLiteral("Price1"),
                                QString(15 * 1024, u'r')));
    EXPECT_EQ(TSettingsStore(ini)
                  .ReadText(QStringLiteral("Options"), QStringLiteral("Price1"), QString())
                  .size(),
              15 * 1024);
    EXPECT_EQ(QDir(QFileInfo(ini).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Orvane.conf")});
}

TEST(SettingsStore, NamesOfEveryKindAreFoundInTheWrittenFile) {
    // The check of a written file reads its names back as QSettings escapes them.
    const QString ini = FreshIni();
    TSettingsStore store(ini);
    // The empty section and "General" are easily confused: QSettings writes values without a
    // section under [General], and a section really called that as [%General].
    for (const QString& section : {QStringLiteral(""), QStringLiteral("General"),
                                   QStringLiteral("Main\\Filter"), QStringLiteral("Odd Name%")}) {
        // These need escapes of different kinds in a key: %20 for the blank, %E9 for the accented
        // letter, and %U20AC, %3D and %3B in the last one. A check that looked for the plain name
        // would call a good write failed.
        for (const QString& name : {QStringLiteral("Plain"), QStringLiteral("with blank"),
                                    QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac=1;x")}) {
            SCOPED_TRACE(QString(section + u'/' + name).toStdString());
            EXPECT_TRUE(store.WriteText(section, name, QStringLiteral("v")));
            // A zero byte, both line end characters and a bracket could be taken for the end of a
            // line or a header if they reached the file unescaped. The length is given because the
            // zero comes first. The added b keeps this value from replacing the text above.
            EXPECT_TRUE(store.WriteBinary(section, name + u'b', QByteArray("\0\n\r]", 4)));
        }
    }
    EXPECT_EQ(TSettingsStore(ini).ReadText(QStringLiteral("Odd Name%"),
                                           QStringLiteral("\u20ac=1;x"), QString()),
              QStringLiteral("v"));
}

TEST(SettingsStore, TheFileIsTheUsersAlone) {
    const QString ini = FreshIni();
    TSettingsStore store(ini);
    ASSERT_TRUE(store.WriteBool(QStringLiteral("Options"), QStringLiteral("KeepZero"), true));
    // The mask drops Qt's separate bits for the current user, so that owner, group and others are
    // what is compared.
    EXPECT_EQ(QFile::permissions(ini) & 0x7077, PrivateFileRights);
}

}  // namespace
