// The program core run in-process, without a display: a scripted call with a
// hand-moved clock goes through ticks, cuts, the log, the record-written
// notification and the live figures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "app/orvane_core.h"
#include "app/session_state.h"
#include "lang/lng_list.h"
#include "platform/scripted_link_source.h"
#include "test_core.h"
#include "test_support.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

class Core : public testing::Test {
  protected:
    // A Wednesday noon.
    Core() : Clock(EncodeDateTime(2024, 3, 13, 12, 0, 0)) {}

    // Option values as the settings file keeps them.
    void Settings(const QList<QPair<QString, QString>>& options) {
        TSettingsStore store(SettingsFile());
        for (const auto& [name, value] : options)
            store.WriteText(QStringLiteral("Options"), name, value);
        store.Sync();
    }
    QString SettingsFile() const { return Home + QStringLiteral("/Orvane.conf"); }

    void Make(const char* script) {
        auto source = std::make_unique<TScriptedLinkSource>(Clock);
        ASSERT_TRUE(source->LoadText(QString::fromUtf8(script)));
        Source = source.get();
        Instance =
            std::make_unique<TOrvaneCore>(std::move(source), Clock, Player, HomeCoreFiles(Home));
        Written = std::make_unique<QSignalSpy>(Instance.get(), &TOrvaneCore::RecordWritten);
    }
    TOrvaneCore& C() { return *Instance; }

    void TickUntil(int seconds) { test::TickUntil(C(), *Source, Clock, seconds); }

    QString Home = NewTempDir(QStringLiteral("core"));
    TManualClock Clock;
    TRecordingSoundPlayer Player;
    TScriptedLinkSource* Source = nullptr;
    std::unique_ptr<TOrvaneCore> Instance;
    std::unique_ptr<QSignalSpy> Written;
    TMessageBoxRecorder Boxes;
};

TEST_F(Core, AScriptedCallReachesTheLogAndTheNextCallsMonthFigures) {
    Settings({{QStringLiteral("DropEach"), QStringLiteral("1")},
              {QStringLiteral("DropPeriod"), QStringLiteral("1")},
              {QStringLiteral("KeepZero"), QStringLiteral("0")}});
    Make(R"(
0    appear 1 "My ISP" modem ttyS0
2    state 1 Connected
2    rate 1 1000 4000
100  disappear 1
110  appear 2 "My ISP" modem ttyS0 Connected
)");
    TickUntil(70);  // one minute connected: the periodic cut
    ASSERT_EQ(C().Log().Count(), 1);
    EXPECT_EQ(Written->count(), 1);
    const TLogRecord& first = *C().Log().Item(0);
    EXPECT_EQ(first.ConnName, QStringLiteral("My ISP"));
    EXPECT_EQ(first.RasSeconds, 60);
    EXPECT_EQ(first.TxBytes, 60000);
    EXPECT_EQ(first.DevName, QStringLiteral("ttyS0"));
    // The record reached the file, not only the memory.
    TZuLog reread(C().Log().FileName(), Clock);
    reread.LoadFile(reread.FileName());
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.Item(0)->RasSeconds, 60);

    TickUntil(115);  // the call ended; another one is up
    ASSERT_EQ(C().Log().Count(), 2);
    EXPECT_EQ(Written->count(), 2);
    // The line is held from the connect at 2 s to the last poll that saw it, at 99 s.
    const int32_t logged = C().Log().Item(0)->PhoneSeconds + C().Log().Item(1)->PhoneSeconds;
    EXPECT_EQ(logged, 97);
    ASSERT_EQ(C().Live().Figures().size(), 1);
    EXPECT_EQ(C().Live().Figures()[0].Logged.MonthPhoneSeconds, logged);
    EXPECT_EQ(C().Live().Figures()[0].Logged.DayRasSeconds, 97);
    EXPECT_EQ(C().Tray().CurrentIcon(), TrayIconConnected);
    EXPECT_TRUE(C().Tray().CurrentHint().startsWith(QStringLiteral("My ISP [")));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(Core, TheFirstTickLoadsTheSettingsThePaceAndThePriceRules) {
    TPriceRule rule(PkPhoneTime);
    rule.Name = QStringLiteral("Day rate");
    rule.Prefix = QStringLiteral("EUR");
    Settings({{QStringLiteral("QuickPolling"), QStringLiteral("1")},
              {QStringLiteral("PriceCount"), QStringLiteral("2")},
              {QStringLiteral("Price0"), rule.WriteToString()},
              {QStringLiteral("Price1"), QStringLiteral("0000damaged!")}});
    Make("");
    C().Loop().Tick();
    EXPECT_TRUE(C().Options().QuickPolling());
    EXPECT_EQ(C().Loop().Timer()->interval(), 250);
    C().Options().SetQuickPolling(false);
    EXPECT_EQ(C().Loop().Timer()->interval(), 1000);
    ASSERT_EQ(C().PriceRules().Count(), 1);
    EXPECT_EQ(C().PriceRules().Item(0)->Name, QStringLiteral("Day rate"));
    EXPECT_EQ(C().PriceRules().KindMoneyAffixes().Of(PkPhoneTime).Prefix, QStringLiteral("EUR"));
    // The live accounting ran once: nothing is up.
    EXPECT_EQ(C().Tray().CurrentIcon(), TrayIconDisconnected);
    EXPECT_EQ(C().Tray().CurrentHint(), C().Messages().Message(QStringLiteral("MsgDisconnected")));
    EXPECT_NE(C().Tray().CurrentHint(), MissingText);
    EXPECT_FALSE(C().Loop().Failed());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
    // The language shown on a first start is the user's from then on.
    EXPECT_FALSE(C().Store()
                     .ReadText(TOrvaneCore::MainSection(), QStringLiteral("Language"), QString())
                     .isEmpty());
    EXPECT_TRUE(C().Languages().HasValidCurrent());
}

// A language setting without its file (removed, or never shipped) counts as a first start.
TEST_F(Core, AStoredLanguageWithoutAFileIsChosenAnewByTheLocaleAndStored) {
    {
        TSettingsStore store(SettingsFile());
        store.WriteText(TOrvaneCore::MainSection(), QStringLiteral("Language"),
                        QStringLiteral("XX"));
        store.Sync();
    }
    Make("");
    C().Loop().Tick();
    TLngList& languages = C().Languages();
    const TLngInfo* expected =
        languages.LanguageInfo(ChooseLanguage(languages, QString(), QLocale::system()));
    ASSERT_NE(expected, nullptr);
    EXPECT_TRUE(languages.HasValidCurrent());
    EXPECT_EQ(languages.CurrentLanguage()->Sign, expected->Sign);
    EXPECT_EQ(
        C().Store().ReadText(TOrvaneCore::MainSection(), QStringLiteral("Language"), QString()),
        expected->Sign);
    EXPECT_NE(C().Messages().Message(QStringLiteral("MsgDisconnected")), MissingText);
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

// A stored language whose file is damaged: named once, another shown instead.
TEST_F(Core, ADamagedStoredLanguageIsNamedAndAnotherShown) {
    const QString folder = Home + QStringLiteral("/language");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shipped = SourceDataDir() + QStringLiteral("/language/");
    ASSERT_TRUE(QFile::copy(shipped + QStringLiteral("English.lng"),
                            folder + QStringLiteral("/English.lng")));
    QFile russian(shipped + QStringLiteral("Russian.lng"));
    ASSERT_TRUE(russian.open(QIODevice::ReadOnly));
    QByteArray text = russian.readAll();
    text.replace("LvUserName=", "LvUserName=x");
    QFile damaged(folder + QStringLiteral("/Russian.lng"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(text);
    damaged.close();
    {
        TSettingsStore store(SettingsFile());
        store.WriteText(TOrvaneCore::MainSection(), QStringLiteral("Language"),
                        QStringLiteral("RU"));
        store.Sync();
    }
    auto source = std::make_unique<TScriptedLinkSource>(Clock);
    TCoreFiles files = HomeCoreFiles(Home);
    files.LanguageFolder = folder;
    Instance = std::make_unique<TOrvaneCore>(std::move(source), Clock, Player, files);
    C().Loop().Tick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(C().Languages().HasValidCurrent());
    EXPECT_EQ(C().Languages().CurrentLanguage()->Sign, QStringLiteral("EN"));
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(folder + QStringLiteral("/Russian.lng")));
    EXPECT_EQ(
        C().Store().ReadText(TOrvaneCore::MainSection(), QStringLiteral("Language"), QString()),
        QStringLiteral("EN"));
}

// The sounds of a call play through the player the core was given.
TEST_F(Core, TheCallsSoundsPlayThroughTheGivenPlayer) {
    Make(R"(
0  appear 1 ISP ppp ppp0
1  state 1 Connected
5  disappear 1
)");
    TickUntil(8);
    const QString connect = C().Sounds()[SndConnect].FileName;
    const QString disconnect = C().Sounds()[SndDisconnect].FileName;
    EXPECT_TRUE(connect.endsWith(QStringLiteral("connect.wav")));
    EXPECT_EQ(Player.Played, (QStringList{connect, disconnect}));
}

TEST_F(Core, CloseWritesTheOpenCallAndLeavesNoStateFile) {
    Make(R"(
0  appear 1 ISP ppp ppp0 Connected
)");
    TickUntil(30);  // the state file is written every tenth tick
    const QString state = Home + QStringLiteral("/orvane.sav");
    EXPECT_TRUE(QFileInfo::exists(state));
    C().Close();
    ASSERT_EQ(C().Log().Count(), 1);
    EXPECT_GE(C().Log().Item(0)->RasSeconds, 28);
    EXPECT_FALSE(QFileInfo::exists(state));
    EXPECT_FALSE(C().Loop().Timer()->isActive());
}

// A close before the first tick (a /U or SIGTERM right after the start)
// leaves the state file it never read for the next start.
TEST_F(Core, ClosedBeforeTheFirstTickTheStateFileIsKept) {
    const QString state = Home + QStringLiteral("/orvane.sav");
    WriteFile(state, "ORVNSAV");
    Make("0 appear 1 ISP ppp ppp0 Connected");
    C().Close();
    EXPECT_EQ(ReadFile(state), QByteArray("ORVNSAV"));
    EXPECT_EQ(C().Log().Count(), 0);
}

// Many calls ending at once (a state file of calls that ended while the
// program was away) read the log again once, not once per record.
TEST_F(Core, TheRecordsOfOneTickReadTheLogOnce) {
    QList<TConnectionFields> saved;
    for (int i = 1; i <= 30; ++i) {
        TConnectionFields f;
        f.RasConn = {TLinkHandle(i), QStringLiteral("ISP"), QStringLiteral("ppp"),
                     QStringLiteral("ppp0"), QString()};
        f.RasStatus.State = LsConnected;
        f.SessionStart = Clock.Now() - 60 * OneSecond;
        f.PhoneSeconds = f.RasSeconds = 60;
        saved.append(f);
    }
    WriteFile(Home + QStringLiteral("/orvane.sav"), EncodeSessionState(saved));
    Make("");
    C().Loop().Tick();
    EXPECT_EQ(C().Log().Count(), 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(Written->count(), 1);
}

// A home folder that cannot be written is told when it is found; the calls
// of the run stay in memory meanwhile.
TEST_F(Core, AHomeFolderThatCannotBeWrittenIsToldAtOnce) {
    WriteFile(Home + QStringLiteral("/not-a-folder"), "a file");
    const QString unwritable = Home + QStringLiteral("/not-a-folder/orvane");
    auto source = std::make_unique<TScriptedLinkSource>(Clock);
    ASSERT_TRUE(
        source->LoadText(QStringLiteral("0 appear 1 ISP ppp ppp0 Connected\n5 disappear 1")));
    Source = source.get();
    TCoreFiles files = HomeCoreFiles(Home);
    files.HomeFolder = unwritable;
    Instance = std::make_unique<TOrvaneCore>(std::move(source), Clock, Player, files);
    TickUntil(7);
    ASSERT_FALSE(Boxes.Boxes.isEmpty());
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(unwritable));
    ASSERT_EQ(C().Log().Count(), 1);
    EXPECT_EQ(C().Log().UnsavedCount(), 1);
    Instance.reset();  // the end: the record is kept aside
    EXPECT_TRUE(ReadFile(Home + QStringLiteral("/unsaved.txt")).contains("ISP"));
}

}  // namespace
