/*
 * Checks how option values travel between a TOptions object, a TSettingsStore and the ini file
 * beneath it. SaveIni and LoadIni are run on files in temporary folders, and the result is read
 * back as raw text, through a second store or through a new TOptions. The loops go by option
 * number and take section, name, kind and default from OptionInfo, so they cover the whole option
 * table. Callbacks in TIniHooks stand in for the rule lists and the sounds; they show the order of
 * the steps and what a failing step does to those after it.
 */
#include "settings/options_ini.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <stdexcept>

#include "platform/diagnostic_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "test_support.h"

using namespace orvane;
using orvane::test::NewTempDir;
using orvane::test::ReadFile;
using orvane::test::WriteFile;

namespace {

const QString OptionsSection = QStringLiteral("Options");

// Gives just a path in a new folder; no file is there until a test writes one, so a store opened
// on it starts out empty.
QString FreshIni() { return NewTempDir(QStringLiteral("ini")) + QStringLiteral("/Orvane.conf"); }

// A value of the option's kind that differs from its default.
QVariant OtherThanDefault(TOptionId id) {
    // The kind and default come from the option table, so the result follows a changed default.
    // Only the literal texts in the tests, such as RemoveAfterDays=117, have to be changed by hand
    // then.
    const TOptionInfo& info = OptionInfo(id);
    switch (info.Kind) {
        case TOptionKind::Bool:
            return !info.Default.toBool();
        case TOptionKind::Int:
            // A default of 100 becomes 117, the value the round trip test looks for in the file.
            return info.Default.toInt() + 17;
        case TOptionKind::Text:
            // The added comma matters: QSettings has to quote such a text, since an unquoted comma
            // in an ini file makes a list of it.
            return QString(info.Default.toString() + QStringLiteral("x,y"));
    }
    // Reached only by a kind the switch does not name; the invalid QVariant stands for no value.
    return {};
}

// Moves the whole table off its defaults. Without this, an option that SaveIni forgot would come
// back as its default and the round trip would still look right.
void SetAllOtherThanDefault(TOptions& options) {
    for (int i = 0; i < OptionCount; ++i)
        options.SetValue(TOptionId(i), OtherThanDefault(TOptionId(i)));
}

// The rule lists arrive with their own steps; here a plain list of strings
// written the way SaveIni expects of a hook.
struct TFakeRules {
    QString Prefix;
    QStringList Rules;
    // Answers the number of rules written, as SaveIni expects; a negative answer would count as a
    // failure. Empty rules are skipped before k goes up, so the numbering has no gap: "a", "", "d"
    // become Price0=a, Price1=d and PriceCount=2.
    int Save(TSettingsStore& store) const {
        int k = 0;
        for (const QString& rule : Rules) {
            if (rule.isEmpty()) continue;
            store.WriteText(OptionsSection, Prefix + QString::number(k++), rule);
        }
        // The count is k and not Rules.size(), or it would promise values that were skipped.
        store.WriteInteger(OptionsSection, Prefix + QStringLiteral("Count"), k);
        return k;
    }
};

// Switches the diagnostic log on for one test.
class TDiagnosticFile {
  public:
    // Name is initialised before the body runs, so the log can be given it here.
    TDiagnosticFile() : Name(NewTempDir(QStringLiteral("diag")) + QStringLiteral("/errlog.txt")) {
        SetDiagnosticLog(Name, test::StillClock());
    }
    // The log is one for the whole process; if it stayed on, later tests would write into this
    // file.
    ~TDiagnosticFile() { StopDiagnosticLog(); }
    QByteArray Text() const { return ReadFile(Name); }
    const QString Name;
};

// The options start off their defaults, so each default found afterwards was put there by LoadIni
// and not by the constructor.
TEST(LoadIni, AnEmptyStoreGivesEveryDefault) {
    TSettingsStore store(FreshIni());
    TOptions options;
    SetAllOtherThanDefault(options);
    LoadIni(store, options);
    for (int i = 0; i < OptionCount; ++i)
        EXPECT_EQ(options.Value(TOptionId(i)), OptionInfo(TOptionId(i)).Default)
            << OptionInfo(TOptionId(i)).Name;

    // Options already at their defaults see no change.
    TOptions fresh;
    // LoadIni sets values that equal the current ones here, and Changed must stay silent then;
    // listeners would otherwise act on every load.
    QSignalSpy changed(&fresh, &TOptions::Changed);
    LoadIni(store, fresh);
    EXPECT_EQ(changed.count(), 0);
}

TEST(LoadIni, StoredValuesFireChangedOncePerChangedOption) {
    // Nine values are stored but seven signals are due: DropMidnight equals its default and
    // IpMaxAverage falls back to it. The file's order differs from LoadIni's on purpose: KeepZero
    // stands first here, yet HotKey is reported first.
    const QString ini = WriteFile(FreshIni(),
                                  "[Options]\n"
                                  "KeepZero=0\n"
                                  "DropPeriod=45\n"
                                  "HotKey=K\n"
                                  "WatchInterfaces=\"ppp0,usb*\"\n"
                                  "DropMidnight=1\n"    // the default: no change
                                  "IpMaxAverage=yes\n"  // unreadable: the default
                                  "RemindEach=0x1\n"
                                  "[Main]\n"
                                  "LogDevName=0\n"
                                  "[Report]\n"
                                  "Column7=1\n");
    TSettingsStore store(ini);
    TOptions options;
    QSignalSpy changed(&options, &TOptions::Changed);
    LoadIni(store, options);

    QList<TOptionId> ids;
    // The spy keeps one argument list per signal, and the option's id is the first argument.
    for (const auto& args : changed) ids.append(args.at(0).value<TOptionId>());
    // In the order LoadIni walks.
    EXPECT_EQ(ids, (QList<TOptionId>{TOptionId::HotKey, TOptionId::KeepZero, TOptionId::DropPeriod,
                                     TOptionId::RemindEach, TOptionId::WatchInterfaces,
                                     TOptionId::LogDevName, TOptionId::Column7}));
    EXPECT_FALSE(options.KeepZero());
    EXPECT_EQ(options.DropPeriod(), 45);
    EXPECT_EQ(options.HotKey(), QStringLiteral("K"));
    EXPECT_EQ(options.WatchInterfaces(), QStringLiteral("ppp0,usb*"));
    // The stored 0x1 is read as hexadecimal 1, hence true.
    EXPECT_TRUE(options.RemindEach());
    EXPECT_EQ(options.IpMaxAverage(), 6);
    EXPECT_FALSE(options.LogDevName());
    EXPECT_TRUE(options.Column7());
}

TEST(SaveIni, EveryOptionRoundTripsInItsSection) {
    const QString ini = FreshIni();
    TOptions saved;
    SetAllOtherThanDefault(saved);
    {
        // The block ends the store's life before the file is read as plain bytes.
        TSettingsStore store(ini);
        EXPECT_TRUE(SaveIni(store, saved));
    }
    const QByteArray text = ReadFile(ini);
    EXPECT_TRUE(text.contains("[Options]"));
    EXPECT_TRUE(text.contains("StartUp=0"));
    EXPECT_TRUE(text.contains("RemoveAfterDays=117"));
    // The quotes belong to the check: without them the commas would split the text into a list on
    // reading.
    EXPECT_TRUE(text.contains("WatchInterfaces=\"ppp*,wwan*,wwp*x,y\""));

    TSettingsStore store(ini);
    for (int i = 0; i < OptionCount; ++i) {
        const TOptionInfo& info = OptionInfo(TOptionId(i));
        // A value in the wrong section fails here, even if LoadIni looked for it in the same wrong
        // place and the round trip matched.
        EXPECT_TRUE(store.ValueExists(QLatin1String(info.Section), QLatin1String(info.Name)))
            << info.Name;
    }
    EXPECT_EQ(store.ReadText(QStringLiteral("Main"), QStringLiteral("LogUserName"), QString()),
              QStringLiteral("0"));
    EXPECT_EQ(store.ReadText(QStringLiteral("Report"), QStringLiteral("Column7"), QString()),
              QStringLiteral("1"));
    // The page of the dialog is written by the dialog alone.
    EXPECT_FALSE(store.ValueExists(OptionsSection, QStringLiteral("Page")));

    TOptions loaded;
    LoadIni(store, loaded);
    for (int i = 0; i < OptionCount; ++i)
        EXPECT_EQ(loaded.Value(TOptionId(i)), saved.Value(TOptionId(i)))
            << OptionInfo(TOptionId(i)).Name;
}

TEST(SaveIni, AShrunkRuleListLeavesNoStaleValues) {
    const QString ini = FreshIni();
    TSettingsStore store(ini);
    TOptions options;
    TFakeRules prices{QStringLiteral("Price"), {"a", "b", "c", "d", "e"}};
    TFakeRules rests{QStringLiteral("Rest"), {"r0", "r1"}};
    TIniHooks hooks;
    // The hooks hold the lists by reference, so the second SaveIni sees the rules as changed
    // below.
    hooks.SavePriceRules = [&](TSettingsStore& s) { return prices.Save(s); };
    hooks.SaveRestRules = [&](TSettingsStore& s) { return rests.Save(s); };
    ASSERT_TRUE(SaveIni(store, options, hooks));
    // A value past a gap is not a run of rules and stays.
    store.WriteText(OptionsSection, QStringLiteral("Price7"), QStringLiteral("old"));

    // One rule deleted, one comes out empty: no gap in the numbering.
    prices.Rules = QStringList{"a", "c", "", "d", "e"};
    // Drops "c" and leaves a, "", d, e. Three are written as Price0 to Price2, so Price3 and
    // Price4 from the first save must go, while Price7 lies beyond the missing Price5 and Price6.
    prices.Rules.removeAt(1);
    // An empty list that is attached means no rules: the count becomes 0 and the old values go. A
    // list that is not attached means something else, as the end of the test shows.
    rests.Rules.clear();
    ASSERT_TRUE(SaveIni(store, options, hooks));

    // A second store on the same path shows what reached the disk, not what the first one
    // remembers.
    TSettingsStore reread(ini);
    EXPECT_EQ(reread.ReadInteger(OptionsSection, QStringLiteral("PriceCount"), -1), 3);
    EXPECT_EQ(reread.ReadText(OptionsSection, QStringLiteral("Price0"), QString()),
              QStringLiteral("a"));
    EXPECT_EQ(reread.ReadText(OptionsSection, QStringLiteral("Price1"), QString()),
              QStringLiteral("d"));
    EXPECT_EQ(reread.ReadText(OptionsSection, QStringLiteral("Price2"), QString()),
              QStringLiteral("e"));
    EXPECT_FALSE(reread.ValueExists(OptionsSection, QStringLiteral("Price3")));
    EXPECT_FALSE(reread.ValueExists(OptionsSection, QStringLiteral("Price4")));
    EXPECT_TRUE(reread.ValueExists(OptionsSection, QStringLiteral("Price7")));
    EXPECT_EQ(reread.ReadInteger(OptionsSection, QStringLiteral("RestCount"), -1), 0);
    EXPECT_FALSE(reread.ValueExists(OptionsSection, QStringLiteral("Rest0")));
    EXPECT_FALSE(reread.ValueExists(OptionsSection, QStringLiteral("Rest1")));

    // Without a list attached the stored rules are left alone.
    ASSERT_TRUE(SaveIni(reread, options));
    EXPECT_TRUE(reread.ValueExists(OptionsSection, QStringLiteral("Price2")));
}

TEST(SaveIni, AFailureStopsTheSavingAndBeeps) {
    TOptions options;
    int beeps = 0;
    TIniHooks hooks;
    hooks.Beep = [&] { ++beeps; };

    // A file that cannot be written.
    const QString blocker = NewTempDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    WriteFile(blocker, "x");
    TSettingsStore blocked(blocker + QStringLiteral("/Orvane.conf"));
    EXPECT_FALSE(SaveIni(blocked, options, hooks));
    EXPECT_EQ(beeps, 1);

    // A list that fails: what came before is written, what comes after is not.
    const QString ini = FreshIni();
    TSettingsStore store(ini);
    bool soundsSaved = false;
    // The exception must end inside SaveIni and come out as false and one beep.
    hooks.SavePriceRules = [](TSettingsStore&) -> int { throw std::runtime_error("broken rule"); };
    // The assignment both records the call and gives the hook's answer, true.
    hooks.SaveSounds = [&](TSettingsStore&) { return soundsSaved = true; };
    EXPECT_FALSE(SaveIni(store, options, hooks));
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(soundsSaved);
    TSettingsStore reread(ini);
    // PriceConnName is written before the price rules and LogUserName after them, so the pair
    // shows where the saving stopped.
    EXPECT_TRUE(reread.ValueExists(OptionsSection, QStringLiteral("PriceConnName")));
    EXPECT_FALSE(reread.ValueExists(QStringLiteral("Main"), QStringLiteral("LogUserName")));

    // A hook can also fail without throwing: a negative count has the same effect.
    hooks.SavePriceRules = [](TSettingsStore&) { return -1; };
    EXPECT_FALSE(SaveIni(store, options, hooks));
    // The price hook is taken off so that the saving gets as far as the sounds. Each of the four
    // failures so far adds one beep.
    hooks.SavePriceRules = nullptr;
    hooks.SaveSounds = [](TSettingsStore&) { return false; };
    EXPECT_FALSE(SaveIni(store, options, hooks));
    EXPECT_EQ(beeps, 4);

    hooks.SaveSounds = [](TSettingsStore&) { return true; };
    EXPECT_TRUE(SaveIni(store, options, hooks));
    EXPECT_EQ(beeps, 4);
}

TEST(LoadIni, HooksRunAtTheirStepsAndAFailureReportsItsStep) {
    const QString ini = WriteFile(FreshIni(),
                                  "[Options]\nPriceCount=5\nWatchInterfaces=eth1\n"
                                  "[Main]\nLogUserName=0\n");
    TSettingsStore store(ini);
    QStringList calls;
    TIniHooks hooks;
    // The hook moves the caller's step on as it works, so a failure can be placed inside the rule
    // list.
    hooks.LoadPriceRules = [&](TSettingsStore&, int* step) {
        calls << QStringLiteral("prices");
        *step += 2;
    };
    hooks.TotalsRequested = [&] { calls << QStringLiteral("totals"); };
    hooks.LoadRestRules = [&](TSettingsStore&) { calls << QStringLiteral("rests"); };
    hooks.LoadSounds = [&](TSettingsStore&) { calls << QStringLiteral("sounds"); };
    {
        TDiagnosticFile diag;
        TOptions options;
        LoadIni(store, options, hooks);
        EXPECT_EQ(calls, (QStringList{"prices", "totals", "rests", "sounds"}));
        // A load that succeeds leaves one line with step 0, whatever the hook added.
        EXPECT_TRUE(diag.Text().endsWith(" Options.LoadIni: 0\r\n")) << diag.Text().constData();
        EXPECT_EQ(diag.Text().count("Options.LoadIni"), 1);
    }

    hooks.LoadPriceRules = [](TSettingsStore&, int* step) {
        *step += 2;
        throw std::runtime_error("damaged rule list");
    };
    // A new file, so its text holds nothing of the load before.
    TDiagnosticFile diag;
    TOptions options;
    EXPECT_THROW(LoadIni(store, options, hooks), std::runtime_error);
    // The hook's 2 is part of the 202 reported. The exception still reaches the caller, unlike in
    // SaveIni.
    EXPECT_TRUE(diag.Text().endsWith(" Options.LoadIni: 202\r\n")) << diag.Text().constData();
    // What was read before the failure stays; the rest keeps its state.
    EXPECT_EQ(options.WatchInterfaces(), QStringLiteral("eth1"));
    // The file says LogUserName=0, but [Main] had not been read when the hook threw, so the
    // default stays.
    EXPECT_TRUE(options.LogUserName());
}

TEST(LoadIni, WritesNoDiagnosticLineWhenTheLogIsOff) {
    QString name;
    {
        TDiagnosticFile diag;
        // The name is copied out because diag, which owns it, is gone before the load. The missing
        // file then shows that switching the log on creates nothing by itself.
        name = diag.Name;
    }
    TSettingsStore store(FreshIni());
    TOptions options;
    LoadIni(store, options);
    EXPECT_FALSE(QFile::exists(name));
}

}  // namespace
