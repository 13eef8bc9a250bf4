/*
 * Checks how a restriction rule becomes one line of text and comes back, alone and as a list in
 * the settings. Writing puts a checksum in front of words separated by "!", and reading accepts
 * the line only if the checksum, the length and the limit hold. A failed read leaves the rule
 * untouched, and a rule that would not read back the same is not written at all. The list builds
 * on this: saving skips and reports such rules, loading passes over bad values. The number format
 * is a global setting, so the fixtures pin it and put it back.
 */
#include "restrictions/rest_rule.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "settings/options.h"
#include "settings/options_ini.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/crc.h"
#include "util/date_time.h"
#include "util/message_lookup.h"
#include "util/numbers.h"
#include "util/text_lines.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A rule string for a body, with its checksum in front.
QString Stamped(const QString& body) {
    // The checksum is four hexadecimal digits, padded with zeros. With a matching one in front, a
    // refusal in a test can come only from the body itself.
    return IntToRadix(CrcOfText(body, CrcGenerator), 4, 16) + body;
}

// The decimal separator written into a rule follows the global format locale. Each test starts
// from the C locale, and the previous one is restored so that other tests are not affected.
class RestRuleString : public ::testing::Test {
  protected:
    void SetUp() override {
        Saved = FormatLocale();
        SetFormatLocale(QLocale::c());
    }
    void TearDown() override { SetFormatLocale(Saved); }
    QLocale Saved;
};

// After the checksum come user, entry, name, "x" for enabled, limit, type, action and period.
// "___" stands for an empty name, here the entry, so this is a rule for every entry with the codes
// 0, 1 and 1.
const QString Guest1 = QStringLiteral("B7F2Guest!___!Guest1!x!120!0!1!1!");

TEST_F(RestRuleString, TheWorkedExampleIsWrittenAndReadBack) {
    TRestRule rule;
    rule.UserName = QStringLiteral("Guest");
    rule.Name = QStringLiteral("Guest1");
    rule.Value = 120;
    rule.Type = RtPhoneTime;
    rule.Action = RaDisconnect;
    rule.Period = RpDay;
    EXPECT_EQ(rule.WriteToString(), Guest1);

    TRestRule back;
    // These fields start with values the string does not hold, which shows that reading overwrites
    // them, the empty entry name included.
    back.Enabled = false;
    back.ConnName = QStringLiteral("something");
    ASSERT_TRUE(back.ReadFromString(Guest1));
    EXPECT_EQ(back.UserName, QStringLiteral("Guest"));
    EXPECT_TRUE(back.ConnName.isEmpty());
    EXPECT_EQ(back.Name, QStringLiteral("Guest1"));
    EXPECT_TRUE(back.Enabled);
    EXPECT_EQ(back.Value, 120.0);
    EXPECT_EQ(back.Type, RtPhoneTime);
    EXPECT_EQ(back.Action, RaDisconnect);
    EXPECT_EQ(back.Period, RpDay);
}

TEST_F(RestRuleString, ANewRuleRemindsOnTheSessionsCostOfConnectionTimeAtZero) {
    TRestRule rule;
    EXPECT_TRUE(rule.Enabled);
    EXPECT_EQ(rule.Type, RtRasCost);
    EXPECT_EQ(rule.Action, RaRemind);
    EXPECT_EQ(rule.Period, RpSession);
    EXPECT_EQ(rule.Value, 0.0);
    // Stored with the marker for the empty user, read back empty.
    EXPECT_EQ(rule.WriteToString().mid(4), QStringLiteral("___!___!___!x!0!3!0!0!"));
    TRestRule back;
    back.UserName = QStringLiteral("x");
    ASSERT_TRUE(back.ReadFromString(rule.WriteToString()));
    EXPECT_TRUE(back.UserName.isEmpty());
}

// A rule saved under one locale reads under another, and a limit that is no
// number refuses the rule rather than becoming 0.
TEST_F(RestRuleString, TheLimitReadsWithEitherSeparatorAndRefusesWhatIsNoNumber) {
    SetFormatLocale(QLocale(QStringLiteral("de_DE")));
    TRestRule rule;
    rule.UserName = QStringLiteral("alice");
    rule.Value = 1.5;
    const QString german = rule.WriteToString();
    EXPECT_TRUE(german.contains(QStringLiteral("!1,5!"))) << german.toStdString();
    SetFormatLocale(QLocale::c());
    TRestRule back;
    ASSERT_TRUE(back.ReadFromString(german));
    EXPECT_EQ(back.Value, 1.5);

    struct TCase {
        const char* Word;
        bool Read;
        double Value;
    };
    // One comma or one point is taken as the decimal separator, but a word with both is refused
    // rather than guessed at. "1e999" is refused because it overflows a double, and "12abc"
    // because the whole word must be a number.
    const TCase cases[] = {
        {"2.25", true, 2.25}, {"2,25", true, 2.25},  {"-3", true, -3},      {"1e3", true, 1000},
        {"abc", false, 0},    {"1.000,5", false, 0}, {"1,000.5", false, 0}, {"nan", false, 0},
        {"inf", false, 0},    {"12abc", false, 0},   {"1e999", false, 0},
    };
    // The result has to be the same under each locale, whatever its own decimal separator is.
    for (const char* locale : {"C", "de_DE", "ru_RU"}) {
        SetFormatLocale(QLocale(QLatin1String(locale)));
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.Word);
            TRestRule r;
            // The user name stands before the limit in the string and is valid in each row. If a
            // refused row still shows "before", no field was stored until the limit had been read.
            r.Value = 7;
            r.UserName = QStringLiteral("before");
            const bool read =
                r.ReadFromString(Stamped(QStringLiteral("alice!___!A!x!") + QLatin1String(c.Word) +
                                         QStringLiteral("!1!1!1!")));
            EXPECT_EQ(read, c.Read);
            EXPECT_EQ(r.Value, c.Read ? c.Value : 7.0);
            EXPECT_EQ(r.UserName, c.Read ? QStringLiteral("alice") : QStringLiteral("before"));
        }
    }
    // No limit at all: the body ends before it.
    TRestRule shortBody;
    EXPECT_FALSE(shortBody.ReadFromString(Stamped(QStringLiteral("alice!___!A!x!"))));
}

TEST_F(RestRuleString, TheOtherFieldsReadTheirFlagAndCodes) {
    struct TCase {
        const char* Why;
        const char* Body;
        bool Enabled;
        int Type, Action, Period;
        const char* User;
    };
    // In the second row the words left after merging separators and trimming are bob, ___, A, x,
    // 5, 4, 1 and 2, which gives type 4, action 1 and period 2. A code such as "1x" gives 0, not
    // 1.
    const TCase cases[] = {
        {"any word but x disables", "bob!___!A!yes!5!2!0!1!", false, 2, 0, 1, "bob"},
        {"runs of ! are one separator, words are trimmed", "!!bob !!___!! A!x!!5!4!1!2!!", true, 4,
         1, 2, "bob"},
        {"digits only; anything else gives 0", "bob!___!A!x!5!two!1x!-!", true, 0, 0, 0, "bob"},
        {"codes beyond the lists are kept", "bob!___!A!x!5!12!7!3!", true, 12, 7, 3, "bob"},
        {"missing codes give 0", "bob!___!A!x!5!", true, 0, 0, 0, "bob"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TRestRule r;
        ASSERT_TRUE(r.ReadFromString(Stamped(QLatin1String(c.Body))));
        EXPECT_EQ(r.Enabled, c.Enabled);
        // The codes are compared as integers because a rule can hold numbers its enums have no
        // name for, such as type 12.
        EXPECT_EQ(int(r.Type), c.Type);
        EXPECT_EQ(int(r.Action), c.Action);
        EXPECT_EQ(int(r.Period), c.Period);
        EXPECT_EQ(r.UserName, QLatin1String(c.User));
        EXPECT_EQ(r.Name, QStringLiteral("A"));
    }
}

TEST_F(RestRuleString, ADamagedOrOversizedStringLeavesTheRuleAsItWas) {
    QString damaged = Guest1;
    // Index 6 is the "e" of Guest, after the four checksum digits, so the body no longer matches
    // its checksum.
    damaged[6] = u'X';
    const QString huge = Guest1 + QString(MaxTextLineBytes, u'x');
    // The last text is shorter than the checksum alone, so reading must check the length before it
    // splits the string.
    for (const QString& text : {damaged, huge, QString(), QStringLiteral("B7F")}) {
        TRestRule r;
        r.Name = QStringLiteral("kept");
        EXPECT_FALSE(r.ReadFromString(text));
        EXPECT_EQ(r.Name, QStringLiteral("kept"));
    }
}

// Each of these would read back as another rule, so none is written.
TEST_F(RestRuleString, ANameThatCannotReadBackGivesNoString) {
    // "!" would split the name in two, "___" would read back as empty, and spaces or tabs at the
    // ends would be trimmed away.
    const QString names[] = {QStringLiteral("a!b"), QStringLiteral("___"), QStringLiteral(" a"),
                             QStringLiteral("a\t")};
    for (const QString& name : names) {
        // A pointer to member puts each bad name into each of the three name fields in turn, since
        // all of them go through the same kind of word.
        for (QString TRestRule::*field :
             {&TRestRule::UserName, &TRestRule::ConnName, &TRestRule::Name}) {
            TRestRule r;
            r.UserName = QStringLiteral("alice");
            r.*field = name;
            EXPECT_TRUE(r.WriteToString().isEmpty()) << name.toStdString();
        }
    }
    TRestRule infinite;
    infinite.Value = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(infinite.WriteToString().isEmpty());
    TRestRule tooLong;
    // With the checksum, the markers and the other words the string would have 1013 characters,
    // more than a rule string may have.
    tooLong.Name = QString(990, u'n');
    EXPECT_TRUE(tooLong.WriteToString().isEmpty());
}

TEST(RestRule, EachRuleHasANumberOfItsOwnThatACopyDoesNotTake) {
    TRestRule a;
    // The copy gets a new number, and assignment further down copies the fields but keeps the
    // target's number. Anything keyed by Id therefore never mixes up two rules.
    TRestRule b(a);
    EXPECT_NE(a.Id(), b.Id());
    b.Name = QStringLiteral("B");
    const quint64 id = a.Id();
    a = b;
    EXPECT_EQ(a.Name, QStringLiteral("B"));
    EXPECT_EQ(a.Id(), id);
}

// Inherits the pinned locale, and gives each test a settings file in a new directory and a
// recorder for message boxes.
class RestRuleStore : public RestRuleString {
  protected:
    QString Ini = NewTempDir() + QStringLiteral("/rules.conf");
    TMessageBoxRecorder Boxes;
};

TEST_F(RestRuleStore, SaveNumbersTheWrittenRulesAndLoadSkipsDamagedOnes) {
    const QString options = QStringLiteral("Options");
    {
        // The inner block closes this store before a second one opens the same file, so the load
        // works on what was really saved.
        TSettingsStore store(Ini);
        TRestRules rules;
        for (const char* name : {"A", "Bad!name", "C"}) {
            auto rule = std::make_unique<TRestRule>();
            rule->UserName = QStringLiteral("alice");
            rule->Name = QLatin1String(name);
            rules.Add(std::move(rule));
        }
        QList<const TRestRule*> refused;
        // Save returns the number of rules written and hands back pointers to the refused ones,
        // which still belong to the list.
        EXPECT_EQ(rules.Save(store, &refused), 2);
        EXPECT_EQ(refused, QList<const TRestRule*>{rules.Item(1)});
        EXPECT_EQ(store.ReadInteger(options, QStringLiteral("RestCount"), -1), 2);
        // Numbers are given to written rules only: A is Rest0, and C, third in the list, becomes
        // Rest1. The refused rule leaves no gap.
        EXPECT_EQ(store.ReadText(options, QStringLiteral("Rest1"), QString()),
                  rules.Item(2)->WriteToString());

        // A damaged value, an empty one, a number with a leading zero, one
        // past the count and a limit that is no number.
        QString damaged = Guest1;
        damaged[8] = u'Z';
        store.WriteText(options, QStringLiteral("Rest2"), damaged);
        store.WriteText(options, QStringLiteral("Rest3"), QString());
        store.WriteText(options, QStringLiteral("Rest04"), Guest1);
        store.WriteText(options, QStringLiteral("Rest5"), Guest1);
        store.WriteText(options, QStringLiteral("Rest6"),
                        Stamped(QStringLiteral("bob!___!N!x!many!1!1!1!")));
        store.WriteText(options, QStringLiteral("Rest9"), Guest1);
        // A count of 7 covers Rest0 to Rest6, so Rest9 is not read. Of the values added above only
        // Rest5 is good, and the bad or absent numbers before it do not stop the load: A, C and
        // Guest1 remain.
        store.WriteInteger(options, QStringLiteral("RestCount"), 7);
    }
    TSettingsStore store(Ini);
    TRestRules rules;
    rules.Add(std::make_unique<TRestRule>());  // emptied first
    rules.Load(store);
    ASSERT_EQ(rules.Count(), 3);
    EXPECT_EQ(rules.Item(0)->Name, QStringLiteral("A"));
    EXPECT_EQ(rules.Item(1)->Name, QStringLiteral("C"));
    EXPECT_EQ(rules.Item(2)->Name, QStringLiteral("Guest1"));
}

// A name from the log holding "!" cannot go into a rule string: the user is
// told which rule stays out of the settings.
TEST_F(RestRuleStore, ARuleThatCannotBeSavedIsNamedInABox) {
    TMessageTable messages({{QStringLiteral("RestMsgNotSaved"), QStringLiteral("Not saved:")},
                            {QStringLiteral("MsgUser"), QStringLiteral("user")}});
    TRestRules rules;
    auto good = std::make_unique<TRestRule>();
    good->UserName = QStringLiteral("alice");
    rules.Add(std::move(good));
    auto bad = std::make_unique<TRestRule>();
    bad->UserName = QStringLiteral("bob!");
    bad->ConnName = QStringLiteral("ISP");
    bad->Name = QStringLiteral("bob0");
    rules.Add(std::move(bad));

    TSettingsStore store(Ini);
    TOptions options;
    TIniHooks hooks;
    // The hook holds the rules and messages by reference, so both must live until the last SaveIni
    // call.
    hooks.SaveRestRules = [&](TSettingsStore& s) { return SaveRestRules(rules, s, messages); };
    // A refused rule does not make the save fail: the good one is written, RestCount becomes 1 and
    // the box names the other.
    ASSERT_TRUE(SaveIni(store, options, hooks));
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Not saved:\nbob0 (user bob!, ISP)"));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Options"), QStringLiteral("RestCount"), -1), 1);

    // Nothing to tell when every rule was written.
    rules.Delete(1);
    ASSERT_TRUE(SaveIni(store, options, hooks));
    EXPECT_EQ(Boxes.Boxes.size(), 1);
}

}  // namespace
