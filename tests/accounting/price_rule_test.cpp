/*
 * Checks how a price rule becomes a string and comes back, when a rule applies, and how a rule
 * list shares affixes within a kind and is saved and loaded. A string is four checksum digits
 * followed by fields separated by "!"; the reader tests the checksum before it changes the rule.
 * Bodies made by hand pass through Stamped, so that a test reaches the field reading and is not
 * stopped at the checksum. Number and time texts follow the global format locale, so the string
 * and store tests share a fixture that sets it and puts it back. The store tests build on the same
 * strings, saved as numbered values next to a count.
 */
#include "accounting/price_rule.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/diagnostic_log.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/crc.h"
#include "util/date_time.h"
#include "util/format.h"
#include "util/numbers.h"
#include "util/text_lines.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Gives a time as a fraction of a day: 8:00:00 is 28800 of 86400 seconds, a third. The sum is
// whole, so the fraction depends on SecondsPerDay being a floating-point value.
double Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / SecondsPerDay; }

// A rule string for a body, with its checksum in front.
QString Stamped(const QString& body) {
    // The checksum takes four hexadecimal digits, and the tests cut it off again with mid(4). It
    // covers the body alone, not itself.
    return IntToRadix(CrcOfText(body, CrcGenerator), 4, 16) + body;
}

// The locale of the worked example: H:mm:ss and the point.
class PriceRuleString : public ::testing::Test {
  protected:
    // The format locale is shared by the whole process, so the old one is kept for TearDown. The
    // time format is asserted because the tests compare whole strings; another format would make
    // each of them fail for a misleading reason.
    void SetUp() override {
        Saved = FormatLocale();
        SetFormatLocale(QLocale(QStringLiteral("en_IL")));
        ASSERT_EQ(LongTimeFormat(), QStringLiteral("H:mm:ss"));
    }
    void TearDown() override { SetFormatLocale(Saved); }
    QLocale Saved;
};

// After the checksum come entry name, name, kind, unit size, truncate, prefix, price, suffix,
// start, end and weekdays; the "x" behind them is Enabled. "__" stands for an empty text, "x" for
// true and "o" for false. The weekdays 124 are 4 + 8 + 16 + 32 + 64, bits 2 to 6, Monday to
// Friday.
const QString DayRate =
    QStringLiteral("202F__!Day rate!0!1!x!$!0.5!__!8:00:00!19:59:59!124!x!o!o!0!0!0!0!o!0!o!0!");

TEST_F(PriceRuleString, WorkedExampleIsWrittenAndReadBack) {
    TPriceRule rule(PkPhoneTime);
    rule.Name = QStringLiteral("Day rate");
    rule.UnitSize = 1;
    rule.Truncate = true;
    rule.Price = 0.5;
    rule.PeriodFrom = Hms(8, 0, 0);
    rule.PeriodTo = Hms(19, 59, 59);
    rule.WeekDays = 124;
    EXPECT_EQ(rule.WriteToString(), DayRate);
    EXPECT_EQ(CrcOfText(DayRate.mid(4), CrcGenerator), 0x202F);

    // Starts with values opposite to those in the string, so a field the reader failed to set
    // would show.
    TPriceRule back(PkTotalTraffic);
    back.Enabled = false;
    back.Transparent = true;
    back.SessionQuotaEnabled = true;
    ASSERT_TRUE(back.ReadFromString(DayRate));
    EXPECT_TRUE(back.ConnName.isEmpty());
    EXPECT_EQ(back.Name, QStringLiteral("Day rate"));
    EXPECT_EQ(back.Kind, PkPhoneTime);
    EXPECT_EQ(back.UnitSize, 1);
    EXPECT_TRUE(back.Truncate);
    EXPECT_EQ(back.Prefix, QStringLiteral("$"));
    EXPECT_DOUBLE_EQ(back.Price, 0.5);
    EXPECT_TRUE(back.Suffix.isEmpty());
    EXPECT_DOUBLE_EQ(back.PeriodFrom, Hms(8, 0, 0));
    EXPECT_DOUBLE_EQ(back.PeriodTo, Hms(19, 59, 59));
    EXPECT_EQ(back.WeekDays, 124);
    EXPECT_TRUE(back.Enabled);
    EXPECT_FALSE(back.Remind);
    EXPECT_FALSE(back.Transparent);
    EXPECT_FALSE(back.SessionQuotaEnabled);
    EXPECT_FALSE(back.MonthQuotaEnabled);
}

// Sets the fields to values other than the defaults, so that one lost on the way cannot pass by
// accident. Three values change on purpose: the suffix loses its blank, the price is rounded and
// the end of the day becomes a whole second.
TEST_F(PriceRuleString, EveryFieldSurvivesTheRoundTrip) {
    TPriceRule rule(PkRxTraffic);
    rule.Enabled = false;
    rule.Transparent = true;
    rule.Name = QStringLiteral("Nacht tarif");
    rule.ConnName = QStringLiteral("Office");
    rule.UnitSize = 512;
    rule.Remind = true;
    rule.Prefix = QString();
    rule.Suffix = QStringLiteral(" EUR");  // the leading blank is lost, see below
    rule.Price = 1.0 / 3.0;
    rule.PeriodFrom = Hms(22, 0, 0);
    rule.PeriodTo = DayEndFraction;
    // Bits 1 and 7, Sunday and Saturday, the two ends of the weekday range: 2 + 128 = 130.
    rule.WeekDays = 2 | 128;
    rule.SessionQuotaEnabled = true;
    rule.SessionQuotaFrom = 10;
    rule.SessionQuotaTo = 9999;
    rule.SessionQuotaApply = 1;
    rule.MonthQuotaEnabled = true;
    rule.MonthQuotaFrom = 60;
    rule.MonthQuotaTo = 600;
    rule.MonthQuotaApply = 1;
    const QString text = rule.WriteToString();
    // The end of the day is written with whole seconds.
    EXPECT_TRUE(text.contains(QStringLiteral("!22:00:00!23:59:59!"))) << text.toStdString();
    // The blank in front of EUR is still in the written text, so it is the reader that drops it.
    // The empty prefix is written as "__".
    EXPECT_TRUE(text.contains(QStringLiteral("!__!0.333333333333333! EUR!")));

    TPriceRule back;
    ASSERT_TRUE(back.ReadFromString(text));
    EXPECT_FALSE(back.Enabled);
    EXPECT_TRUE(back.Transparent);
    EXPECT_EQ(back.ConnName, QStringLiteral("Office"));
    EXPECT_EQ(back.Kind, PkRxTraffic);
    EXPECT_EQ(back.UnitSize, 512);
    EXPECT_TRUE(back.Remind);
    EXPECT_TRUE(back.Prefix.isEmpty());
    EXPECT_EQ(back.Suffix, QStringLiteral("EUR"));
    // The price is written with 15 decimals, so one third comes back close to the original but not
    // bit for bit.
    EXPECT_NEAR(back.Price, 1.0 / 3.0, 1e-15);
    EXPECT_DOUBLE_EQ(back.PeriodTo, Hms(23, 59, 59));  // 23:59:59.000, the last second
    EXPECT_EQ(back.WeekDays, 130);
    EXPECT_TRUE(back.SessionQuotaEnabled);
    EXPECT_EQ(back.SessionQuotaFrom, 10);
    EXPECT_EQ(back.SessionQuotaTo, 9999);
    EXPECT_EQ(back.SessionQuotaApply, 1);
    EXPECT_TRUE(back.MonthQuotaEnabled);
    EXPECT_EQ(back.MonthQuotaFrom, 60);
    EXPECT_EQ(back.MonthQuotaTo, 600);
    EXPECT_EQ(back.MonthQuotaApply, 1);
}

// The writer uses the separator of the current locale, while the reader also takes the point.
// Strings stored under one locale therefore stay readable after a change to another.
TEST_F(PriceRuleString, PriceFollowsTheDecimalSeparatorAndAlsoReadsThePoint) {
    SetFormatLocale(QLocale(QStringLiteral("de_DE")));
    TPriceRule rule;
    rule.Price = 0.25;
    const QString text = rule.WriteToString();
    EXPECT_TRUE(text.contains(QStringLiteral("!0,25!"))) << text.toStdString();
    TPriceRule back;
    ASSERT_TRUE(back.ReadFromString(text));
    EXPECT_DOUBLE_EQ(back.Price, 0.25);
    EXPECT_DOUBLE_EQ(back.PeriodTo, Hms(23, 59, 59));

    // A string written under the point and H:MM:SS reads the same here.
    TPriceRule example;
    ASSERT_TRUE(example.ReadFromString(DayRate));
    EXPECT_DOUBLE_EQ(example.Price, 0.5);
    EXPECT_DOUBLE_EQ(example.PeriodFrom, Hms(8, 0, 0));
}

// Fields missing at the end leave the rule enabled and the other flags and quotas off or 0, so a
// string with just the first eleven fields can still be read. An unreadable field does not reject
// the rule either; it takes a fallback of its own.
TEST_F(PriceRuleString, ShortBodyAndUnreadableFieldsTakeTheirFallbacks) {
    // Eleven fields only; the weekday field "__" means every day.
    TPriceRule rule;
    ASSERT_TRUE(rule.ReadFromString(
        Stamped(QStringLiteral("Office!Short!1!1!o!EUR!2!__!8:00:00!18:00:00!__!"))));
    EXPECT_TRUE(rule.Enabled);
    EXPECT_FALSE(rule.Transparent);
    EXPECT_FALSE(rule.Remind);
    EXPECT_FALSE(rule.SessionQuotaEnabled);
    EXPECT_FALSE(rule.MonthQuotaEnabled);
    EXPECT_EQ(rule.SessionQuotaTo, 0);
    EXPECT_EQ(rule.MonthQuotaApply, 0);
    // "__" in the weekday field means no restriction, unlike an unreadable value such as the "x"
    // below, which gives 0 and thus no day.
    EXPECT_EQ(rule.WeekDays, AllWeekDays);
    EXPECT_EQ(rule.Kind, PkRasTime);
    EXPECT_DOUBLE_EQ(rule.Price, 2.0);

    // Runs of "!" are one separator; bad numbers and times fall back.
    TPriceRule bad;
    // The leading "!!" makes no empty field, so "A" is still the entry name. After that come 3 as
    // the kind, "1.5" as the unit size, "yes" as truncate and "lots" as the price.
    ASSERT_TRUE(bad.ReadFromString(
        Stamped(QStringLiteral("!! A !  B  !!3!1.5!yes! $ !lots!__!soon!later!x!!"))));
    EXPECT_EQ(bad.ConnName, QStringLiteral("A"));  // blanks around texts are lost
    EXPECT_EQ(bad.Name, QStringLiteral("B"));
    EXPECT_EQ(bad.Kind, PkRxTraffic);
    EXPECT_EQ(bad.UnitSize, 0);  // "1.5" is not all digits
    EXPECT_FALSE(bad.Truncate);  // only "x" is true
    EXPECT_EQ(bad.Prefix, QStringLiteral("$"));
    EXPECT_EQ(bad.Price, 0.0);
    EXPECT_TRUE(bad.Suffix.isEmpty());
    EXPECT_EQ(bad.PeriodFrom, 0.0);
    // An unreadable start falls back to 0 and an unreadable end to the end of the day, so together
    // they cover the whole day.
    EXPECT_EQ(bad.PeriodTo, DayEndFraction);
    EXPECT_EQ(bad.WeekDays, 0);
    EXPECT_TRUE(bad.Enabled);  // no word: enabled
}

// The checksum is tested before a field is assigned, so a refused string leaves the rule as it
// was. The caller can go on using the old values.
TEST_F(PriceRuleString, ChangedDigitDropsTheRule) {
    QString damaged = DayRate;
    damaged.replace(QStringLiteral("!0.5!"), QStringLiteral("!0.6!"));
    TPriceRule rule(PkTotalTraffic);
    rule.Name = QStringLiteral("untouched");
    EXPECT_FALSE(rule.ReadFromString(damaged));
    EXPECT_EQ(rule.Name, QStringLiteral("untouched"));
    EXPECT_EQ(rule.Kind, PkTotalTraffic);
    EXPECT_FALSE(rule.ReadFromString(DayRate.left(4)));  // cut after the checksum
    // "G" is no hexadecimal digit, so the first four characters are no checksum although the body
    // is intact.
    EXPECT_FALSE(rule.ReadFromString(QStringLiteral("G02F") + DayRate.mid(4)));
    // Garbage reads as checksum 0 over nothing: no empty rule comes of it.
    for (const char* garbage : {"!!!!", "XXXX", "zz", "0000", "+0000", "!!!!!"})
        EXPECT_FALSE(rule.ReadFromString(QString::fromLatin1(garbage))) << garbage;
    EXPECT_EQ(rule.Name, QStringLiteral("untouched"));
}

// The writer returns an empty string rather than one whose fields would be shifted on reading. The
// four free texts are tried one at a time, each in a fresh rule.
TEST_F(PriceRuleString, SeparatorInATextGivesNoString) {
    for (int field = 0; field < 4; ++field) {
        TPriceRule rule;
        // The pointers lead into this round's rule, so the array has to be built anew in each
        // round.
        QString* texts[] = {&rule.Name, &rule.ConnName, &rule.Prefix, &rule.Suffix};
        *texts[field] = QStringLiteral("Hi!there");
        EXPECT_TRUE(rule.WriteToString().isEmpty()) << field;
    }
    TPriceRule empty;
    empty.Name.clear();
    empty.Prefix.clear();
    // Empty texts are written as "__", because the reader takes a run of "!" as one separator: a
    // field left blank would vanish and the next ones would move up.
    EXPECT_TRUE(empty.WriteToString().mid(4).startsWith(QStringLiteral("__!__!0!60!o!__!1!__!")));
}

// The other fields of a new rule add nearly 70 characters. With a name of 950 the body passes 1000
// and is refused; with 800 it stays below 900 and is read back whole.
TEST_F(PriceRuleString, RuleTooLongToReadBackGivesNoString) {
    TPriceRule rule;
    rule.ConnName = QString(950, u'a');  // with the other fields past what the reader takes
    EXPECT_TRUE(rule.WriteToString().isEmpty());
    rule.ConnName = QString(800, u'a');
    const QString text = rule.WriteToString();
    ASSERT_FALSE(text.isEmpty());
    TPriceRule back;
    EXPECT_TRUE(back.ReadFromString(text));
    EXPECT_EQ(back.ConnName, rule.ConnName);
}

// Only the first 999 characters of a body are summed, so a text of any length
// whose start checks would pass; one past 64 KiB is refused.
QString CheckingStartWithTail(qsizetype tail) {
    // Fills the body to exactly 999 characters, so the tail starts right behind the summed part
    // and cannot change the checksum. The body must be shorter than that to begin with.
    QString body = DayRate.mid(4);
    body += QString(999 - body.size(), u'!');  // runs of "!" are one separator
    return Stamped(body) + QString(tail, u'x');
}

// A tail of 10 shows that the checksum alone lets extra text through. With MaxTextLineBytes more
// on top of the 1003 characters in front, the length test has to refuse the string, and the rule
// stays unchanged.
TEST_F(PriceRuleString, AStringLongerThan64KiBIsRefusedThoughItsStartChecks) {
    TPriceRule rule;
    EXPECT_TRUE(rule.ReadFromString(CheckingStartWithTail(10)));
    EXPECT_EQ(rule.Name, QStringLiteral("Day rate"));

    TPriceRule huge;
    huge.Name = QStringLiteral("untouched");
    EXPECT_FALSE(huge.ReadFromString(CheckingStartWithTail(MaxTextLineBytes)));
    EXPECT_EQ(huge.Name, QStringLiteral("untouched"));
}

TEST(PriceRule, DefaultsAndRuleApplies) {
    EXPECT_EQ(TPriceRule(PkPhoneTime).UnitSize, 60);
    EXPECT_EQ(TPriceRule(PkRasTime).UnitSize, 60);
    EXPECT_EQ(TPriceRule(PkTxTraffic).UnitSize, 1024);
    EXPECT_EQ(TPriceRule(PkRxTraffic).UnitSize, 1024);
    EXPECT_EQ(TPriceRule(PkTotalTraffic).UnitSize, 1);
    const TPriceRule fresh;
    EXPECT_TRUE(fresh.Enabled);
    EXPECT_EQ(fresh.Name, QStringLiteral("New Rule"));
    EXPECT_EQ(fresh.Prefix, QStringLiteral("$"));
    EXPECT_EQ(fresh.Price, 1.0);
    EXPECT_EQ(fresh.PeriodTo, DayEndFraction);
    // Bits 1 to 7 are set and bit 0 is not: 2 + 4 + 8 + 16 + 32 + 64 + 128 = 254. Day n, from 1 to
    // 7, is tested against bit n.
    EXPECT_EQ(fresh.WeekDays, 254);

    TPriceRule office(PkRasTime);
    office.ConnName = QStringLiteral("Office");
    office.WeekDays = 1 << 1;  // Sunday only
    // This rule and the next have an empty entry name and fit the kind asked for, so the one thing
    // that stops each is its Enabled flag or its empty day set.
    TPriceRule off(PkRasTime);
    off.Enabled = false;
    TPriceRule never(PkRasTime);
    never.WeekDays = 0;
    struct {
        const TPriceRule* Rule;
        int Kind;
        const char* Entry;
        int Day;
        bool Applies;
    } cases[] = {
        {&office, 1, "Office", 1, true},  {&office, 1, "office", 1, false},  // case-sensitive
        {&office, 1, "Office", 2, false}, {&office, 0, "Office", 1, false},
        {&fresh, 0, "anything", 7, true},  // an empty entry name applies to all
        {&off, 1, "x", 3, false},         {&never, 1, "x", 3, false},
        {nullptr, 0, "x", 3, false},
    };
    // The null rule in the table checks that RuleApplies answers false for it instead of reading
    // from it.
    for (const auto& c : cases)
        EXPECT_EQ(RuleApplies(c.Rule, c.Kind, QString::fromLatin1(c.Entry), c.Day), c.Applies)
            << c.Entry << " day " << c.Day << " kind " << c.Kind;
}

// The affixes belong to a kind, and the rules of that kind carry copies. Setting them must reach
// the rules already there and those added later, but not the other kinds.
TEST(PriceRules, AffixesOfTheKinds) {
    TPriceRules rules;
    // A reference to the list's own affixes, so the checks further down see the change made by
    // SetKindAffixes without asking again.
    const TKindMoneyAffixes& a = rules.KindMoneyAffixes();
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(a.Of(kind).Prefix, QStringLiteral("$"));
    EXPECT_TRUE(a.Of(PkTotalTraffic).Prefix.isEmpty());
    EXPECT_EQ(a.Money(PkPhoneTime, 1.2), QStringLiteral("$1.20"));

    TPriceRule* first = rules.AddNew(PkTxTraffic);
    rules.AddNew(PkRxTraffic);
    rules.SetKindAffixes(PkTxTraffic, QString(), QStringLiteral(" EUR"));
    EXPECT_TRUE(first->Prefix.isEmpty());
    EXPECT_EQ(first->Suffix, QStringLiteral(" EUR"));
    EXPECT_EQ(rules.Item(1)->Prefix, QStringLiteral("$"));  // other kinds untouched
    TPriceRule* second = rules.AddNew(PkTxTraffic);
    EXPECT_EQ(second->Suffix, QStringLiteral(" EUR"));
    EXPECT_EQ(a.Money(PkTxTraffic, 3), QStringLiteral("3.00 EUR"));

    // The order was first, the incoming rule, second. Moving index 2 to 0 gives second, first,
    // incoming, and deleting index 0 leaves first in front. From then on second must not be used.
    rules.Move(2, 0);
    EXPECT_EQ(rules.Item(0), second);
    rules.Delete(0);
    EXPECT_EQ(rules.Count(), 2);
    EXPECT_EQ(rules.Item(0), first);
}

// The stored values are rule strings, so these tests need the same fixed locale.
class PriceRuleStore : public PriceRuleString {};

// Saving numbers the storable rules without gaps: "Bad!name" is passed over and C becomes Price1,
// not Price2. Loading has to cope with gaps and damage, since a file may hold them.
TEST_F(PriceRuleStore, SaveWritesOnlyStorableRulesAndLoadSkipsDamagedOnes) {
    const QString ini = NewTempDir() + QStringLiteral("/rules.conf");
    {
        TSettingsStore store(ini);
        TPriceRules rules;
        TPriceRule* a = rules.AddNew(PkPhoneTime);
        a->Name = QStringLiteral("A");
        a->Prefix = QStringLiteral("EUR ");
        TPriceRule* b = rules.AddNew(PkPhoneTime);
        b->Name = QStringLiteral("Bad!name");
        TPriceRule* c = rules.AddNew(PkRasTime);
        c->Name = QStringLiteral("C");
        EXPECT_EQ(rules.Save(store), 2);
        EXPECT_EQ(store.ReadInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), -1),
                  2);
        EXPECT_EQ(store.ReadText(QStringLiteral("Options"), QStringLiteral("Price1"), QString()),
                  c->WriteToString());
        EXPECT_FALSE(store.ValueExists(QStringLiteral("Options"), QStringLiteral("Price2")));

        // A damaged value, a gap, an empty one and a number past the count.
        TPriceRule d(PkPhoneTime);
        d.Name = QStringLiteral("D");
        d.Prefix = QStringLiteral("GBP");
        QString damaged = d.WriteToString();
        // Index 10 lies behind the four checksum digits, so the body no longer matches its
        // checksum.
        damaged[10] = u'Z';
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price2"), damaged);
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price4"), QString());
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price5"), d.WriteToString());
        // With its leading zero this is not the name of value 5; if it were taken, D would be
        // loaded twice.
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price05"), d.WriteToString());
        // A count of 6 covers the numbers 0 to 5, so this good string lies just outside and is not
        // loaded.
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price6"), d.WriteToString());
        store.WriteInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), 6);
    }
    TSettingsStore store(ini);
    TPriceRules rules;
    rules.AddNew(PkTotalTraffic);  // emptied first
    int step = 200;
    rules.Load(store, &step);
    ASSERT_EQ(rules.Count(), 3);
    EXPECT_EQ(rules.Item(0)->Name, QStringLiteral("A"));
    EXPECT_EQ(rules.Item(1)->Name, QStringLiteral("C"));
    EXPECT_EQ(rules.Item(2)->Name, QStringLiteral("D"));
    // The step goes up by one for each value read, whether or not a rule comes of it: the damaged
    // Price2 and the empty Price4 count, the missing Price3 does not. That makes 200 + 5.
    EXPECT_EQ(step, 205);  // Price0, 1, 2, 4 and 5 were read
    // The last rule of a kind sets its affixes.
    EXPECT_EQ(rules.KindMoneyAffixes().Of(PkPhoneTime).Prefix, QStringLiteral("GBP"));
    // C is the one rule of its kind and kept the default prefix, so the change for the telephone
    // kind has not spread.
    EXPECT_EQ(rules.KindMoneyAffixes().Of(PkRasTime).Prefix, QStringLiteral("$"));
}

// The count is an upper limit for the numbers, not a number of rounds to run.
TEST_F(PriceRuleStore, HugeCountLoadsAtOnce) {
    const QString ini = NewTempDir() + QStringLiteral("/rules.conf");
    TSettingsStore store(ini);
    TPriceRule a;
    store.WriteText(QStringLiteral("Options"), QStringLiteral("Price0"), a.WriteToString());
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), 2000000000);
    // Only the values that exist are visited, so this does not hang.
    TPriceRules rules;
    rules.Load(store);
    EXPECT_EQ(rules.Count(), 1);
}

// The overlong string has a valid checksum, so its length is the reason for the skip. The good
// rule behind it shows that loading goes on.
TEST_F(PriceRuleStore, AValueLongerThan64KiBIsSkippedWithADiagnosticLine) {
    TSettingsStore store(NewTempDir() + QStringLiteral("/rules.conf"));
    store.WriteText(QStringLiteral("Options"), QStringLiteral("Price0"),
                    CheckingStartWithTail(MaxTextLineBytes));
    store.WriteText(QStringLiteral("Options"), QStringLiteral("Price1"), DayRate);
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), 2);
    const QString diag = NewTempDir(QStringLiteral("diag")) + QStringLiteral("/errlog.txt");
    // The log has to be set before Load and stopped before the file is read, so that the line
    // falls within it.
    SetDiagnosticLog(diag, StillClock());
    TPriceRules rules;
    rules.Load(store);
    StopDiagnosticLog();
    ASSERT_EQ(rules.Count(), 1);
    EXPECT_EQ(rules.Item(0)->Name, QStringLiteral("Day rate"));
    EXPECT_TRUE(ReadFile(diag).contains(
        "Options.Price0: the rule string is longer than 65536 bytes; the rule is skipped."));
}

}  // namespace
