/*
 * Holds the price rules, turns each into a line of text fields and back, and decides whether a
 * rule fits a kind, an entry and a weekday. Load reads the stored texts into the owned list and
 * takes the money affixes of each kind from the rules as they come; Save writes the list back and
 * reports the rules that have no text form. The affixes exist twice, in the rules and in the table
 * per kind, and SetKindAffixes changes both together.
 */
#include "accounting/price_rule.h"

#include <QLocale>
#include <QSettings>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/diagnostic_log.h"
#include "settings/rule_strings.h"
#include "settings/settings_store.h"
#include "util/format.h"
#include "util/message_lookup.h"
#include "util/numbers.h"

namespace orvane {

namespace {

// Stands for an empty text in a stored rule; TextField writes it and ReadTextField turns it back
// into an empty string.
const QString EmptyMark = QStringLiteral("__");

QString TextField(const QString& text) { return text.isEmpty() ? EmptyMark : text; }
QString FlagField(bool flag) { return flag ? QStringLiteral("x") : QStringLiteral("o"); }

// Fifteen significant digits bring a decimal price such as 0.123 back unchanged after a round trip
// through a double.
QString PriceText(double price) { return LocaleNumber(price, 'g', 15); }

QString TimeText(double fraction) { return TimeToText(fraction); }

QString ReadTextField(const QString& word) { return word == EmptyMark ? QString() : word; }
int32_t ReadIntField(const QString& word) { return RadixToInt(word, 10); }
bool ReadFlagField(const QString& word) { return word == QLatin1String("x"); }

// Leaves *value alone when it answers false, so the caller has to supply the fallback.
bool ReadPrice(const QString& word, double* value) {
    if (word.isEmpty()) return false;
    // The user's own separator first; the point as well, for strings written
    // under another locale.
    QLocale locale = FormatLocale();
    // With group separators accepted, a locale that groups by points would read "1.234" as 1234.
    // Rejected here, the word goes on to the C locale and gives 1.234.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = locale.toDouble(word, &ok);
    if (!ok) v = QLocale::c().toDouble(word, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool ReadTime(const QString& word, double* fraction) {
    return !word.isEmpty() && TextToTime(word, fraction);
}

// A text holding the field separator would split into two fields on reading and shift the ones
// after it.
bool CanBeStored(const QString& text) { return !text.contains(RuleFieldEnd); }

}  // namespace

// Kinds outside the enum get 1 as well, so the unit size is positive for whatever kind is passed.
int32_t DefaultUnitSize(int kind) {
    switch (kind) {
        case PkPhoneTime:
        case PkRasTime:
            return 60;
        case PkTxTraffic:
        case PkRxTraffic:
            return 1024;
        default:
            return 1;
    }
}

TPriceRule::TPriceRule(TPriceKind kind) : Kind(kind), UnitSize(DefaultUnitSize(kind)) {}

QString TPriceRule::WriteToString() const {
    // There is no escape for the separator inside a text field.
    if (!CanBeStored(ConnName) || !CanBeStored(Name) || !CanBeStored(Prefix) ||
        !CanBeStored(Suffix))
        return QString();
    // The position of a field is its meaning: ReadFromString fetches the same fields by the
    // numbers 1 to 22, so an insertion or a swap here must be made there too.
    return WriteRuleFields({
        TextField(ConnName),
        TextField(Name),
        IntToDec(Kind),
        IntToDec(UnitSize),
        FlagField(Truncate),
        TextField(Prefix),
        PriceText(Price),
        TextField(Suffix),
        TimeText(PeriodFrom),
        TimeText(PeriodTo),
        IntToDec(WeekDays),
        FlagField(Enabled),
        FlagField(Remind),
        FlagField(Transparent),
        IntToDec(SessionQuotaFrom),
        IntToDec(SessionQuotaTo),
        IntToDec(MonthQuotaFrom),
        IntToDec(MonthQuotaTo),
        FlagField(SessionQuotaEnabled),
        IntToDec(SessionQuotaApply),
        FlagField(MonthQuotaEnabled),
        IntToDec(MonthQuotaApply),
    });
}

bool TPriceRule::ReadFromString(const QString& text) {
    QStringList words;
    if (!ReadRuleFields(text, &words)) return false;
    // Counts fields from 1 and answers an empty string past the end, so a short text is read with
    // fallbacks and not out of bounds.
    auto word = [&words](int n) { return n <= words.size() ? words[n - 1] : QString(); };

    ConnName = ReadTextField(word(1));
    Name = ReadTextField(word(2));
    // A code beyond the known kinds, 7 for example, is kept as it is; the affix table ignores it
    // and the editor finds no node for it.
    Kind = TPriceKind(uint8_t(ReadIntField(word(3))));
    UnitSize = ReadIntField(word(4));
    Truncate = ReadFlagField(word(5));
    Prefix = ReadTextField(word(6));
    if (!ReadPrice(word(7), &Price)) Price = 0.0;
    Suffix = ReadTextField(word(8));
    if (!ReadTime(word(9), &PeriodFrom)) PeriodFrom = 0.0;
    if (!ReadTime(word(10), &PeriodTo)) PeriodTo = DayEndFraction;
    // The empty mark in this field means all weekdays, not a mask of 0.
    WeekDays = word(11) == EmptyMark ? AllWeekDays : ReadIntField(word(11));
    // A missing field counts as enabled, while the other flags read as off when their field is
    // missing.
    Enabled = word(12).isEmpty() || ReadFlagField(word(12));
    Remind = ReadFlagField(word(13));
    Transparent = ReadFlagField(word(14));
    SessionQuotaFrom = ReadIntField(word(15));
    SessionQuotaTo = ReadIntField(word(16));
    MonthQuotaFrom = ReadIntField(word(17));
    MonthQuotaTo = ReadIntField(word(18));
    SessionQuotaEnabled = ReadFlagField(word(19));
    SessionQuotaApply = ReadIntField(word(20));
    MonthQuotaEnabled = ReadFlagField(word(21));
    MonthQuotaApply = ReadIntField(word(22));
    // The signal given belonged to the previous contents of the rule.
    Reminded = false;
    return true;
}

bool RuleApplies(const TPriceRule* rule, int kind, const QString& entryName, int weekDay) {
    if (!rule || !rule->Enabled || int(rule->Kind) != kind) return false;
    if (!rule->ConnName.isEmpty() && rule->ConnName != entryName) return false;
    // Shifting a 32-bit value by 32 or more is undefined, so the day is bounded before it is used
    // as a shift count.
    if (weekDay < 0 || weekDay > 31) return false;
    // With the mask 254 (binary 11111110), day 1 shifts to 127, whose lowest bit is 1, so the rule
    // applies; day 0 leaves that bit 0.
    return (uint32_t(rule->WeekDays) >> weekDay & 1u) != 0;
}

// ---- Money affixes ---------------------------------------------------------

void TKindMoneyAffixes::Reset() {
    for (int kind = 0; kind < PriceKindCount; ++kind)
        Items[size_t(kind)] = {kind == PkTotalTraffic ? QString() : QStringLiteral("$"), QString()};
}

const TMoneyAffixes& TKindMoneyAffixes::Of(int kind) const {
    // Gives the returned reference something lasting to point to when the kind is out of range.
    static const TMoneyAffixes none;
    return kind >= 0 && kind < PriceKindCount ? Items[size_t(kind)] : none;
}

void TKindMoneyAffixes::Set(int kind, const QString& prefix, const QString& suffix) {
    if (kind >= 0 && kind < PriceKindCount) Items[size_t(kind)] = {prefix, suffix};
}

QString TKindMoneyAffixes::Money(int kind, double value) const {
    const TMoneyAffixes& a = Of(kind);
    return FormatMoney(a.Prefix, value, a.Suffix);
}

// ---- The rule list ---------------------------------------------------------

QString PriceValueName(int index) { return QStringLiteral("Price") + QString::number(index); }

TPriceRule* TPriceRules::AddNew(TPriceKind kind) {
    auto rule = std::make_unique<TPriceRule>(kind);
    // The first rule of the kind is enough, as SetKindAffixes keeps the pairs of one kind alike.
    // With no such rule, the new one keeps the defaults of TPriceRule.
    for (const auto& other : *this) {
        if (other->Kind == kind) {
            rule->Prefix = other->Prefix;
            rule->Suffix = other->Suffix;
            break;
        }
    }
    return Add(std::move(rule));
}

void TPriceRules::SetKindAffixes(int kind, const QString& prefix, const QString& suffix) {
    Affixes.Set(kind, prefix, suffix);
    for (const auto& rule : *this) {
        if (int(rule->Kind) != kind) continue;
        rule->Prefix = prefix;
        rule->Suffix = suffix;
    }
}

void TPriceRules::Load(TSettingsStore& store, int* step) {
    Clear();
    const QString section = QString::fromLatin1(PriceSection);
    for (const QString& text :
         store.ReadNumberedTexts(section, QStringLiteral("Price"), QStringLiteral("PriceCount"))) {
        // Counted before the checks below, so skipped values move the progress as well.
        if (step) ++*step;
        if (text.isEmpty()) continue;
        auto rule = std::make_unique<TPriceRule>();
        if (!rule->ReadFromString(text)) continue;
        // Runs for each rule in turn, so when stored rules of one kind differ, the last one read
        // decides the pair of the kind.
        Affixes.Set(rule->Kind, rule->Prefix, rule->Suffix);
        Add(std::move(rule));
    }
}

int TPriceRules::Save(TSettingsStore& store, QList<const TPriceRule*>* refused) const {
    return WriteRuleStrings(store, QString::fromLatin1(PriceSection), QStringLiteral("Price"),
                            QStringLiteral("PriceCount"), *this, refused);
}

int SavePriceRules(const TPriceRules& rules, TSettingsStore& store,
                   const TMessageLookup& messages) {
    // Rules are named with their entry in brackets, as in "Night (Office)", or by name alone when
    // they hold for every entry. The count from Save, -1 included, is passed on to the caller.
    QList<const TPriceRule*> refused;
    const int written = rules.Save(store, &refused);
    QStringList names;
    for (const TPriceRule* rule : std::as_const(refused))
        names.append(rule->ConnName.isEmpty()
                         ? rule->Name
                         : rule->Name + QStringLiteral(" (") + rule->ConnName + u')');
    WarnRulesNotSaved(messages.Message(QStringLiteral("PrMsgNotSaved")), names);
    return written;
}

}  // namespace orvane
