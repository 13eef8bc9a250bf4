// Price rules: what one unit of line time, connection time or traffic costs,
// for which entry, weekdays and daily period, and their stored text form.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

#include "util/date_time.h"
#include "util/owned_list.h"

namespace orvane {

class TMessageLookup;
class TSettingsStore;

// The codes are stored in the rule strings and keep their values.
enum TPriceKind : uint8_t {
    PkPhoneTime = 0,     // telephone-line time, minutes
    PkRasTime = 1,       // connection time, minutes
    PkTxTraffic = 2,     // outgoing traffic, kilobytes
    PkRxTraffic = 3,     // incoming traffic, kilobytes
    PkTotalTraffic = 4,  // outgoing plus incoming, kilobytes
};
inline constexpr int PriceKindCount = 5;

// 60 minutes for the times, 1024 kilobytes for one direction, 1 for the total.
int32_t DefaultUnitSize(int kind);

class TPriceRule {
  public:
    explicit TPriceRule(TPriceKind kind = PkPhoneTime);

    bool Enabled = true;
    bool Transparent = false;  // a rule that applies lets the search go on
    QString Name = QStringLiteral("New Rule");
    QString ConnName;  // empty: every entry
    TPriceKind Kind = PkPhoneTime;
    int32_t UnitSize = 60;  // minutes or kilobytes; 0 or less charges nothing
    bool Truncate = false;  // every started unit is charged in full
    bool Remind = false;    // reminder near the end of a unit (live, with Truncate)
    QString Prefix = QStringLiteral("$");
    double Price = 1.0;
    QString Suffix;
    double PeriodFrom = 0.0;           // time of day, inclusive
    double PeriodTo = DayEndFraction;  // time of day, inclusive
    int32_t WeekDays = 254;            // bit 1 Sunday ... bit 7 Saturday
    bool SessionQuotaEnabled = false;
    int32_t SessionQuotaFrom = 0;   // minutes, inclusive
    int32_t SessionQuotaTo = 0;     // minutes, exclusive
    int32_t SessionQuotaApply = 0;  // 0 whole session, 1 interval
    bool MonthQuotaEnabled = false;
    int32_t MonthQuotaFrom = 0;
    int32_t MonthQuotaTo = 0;
    int32_t MonthQuotaApply = 0;  // 0 whole month, 1 interval

    // Run-time only, never stored.
    bool Reminded = false;  // the end-of-unit signal of the current unit was given
    bool Active = false;    // scratch flag of one time cost computation

    // The checksum and the 22 fields; empty when the rule cannot be written:
    // a name, entry, prefix or suffix containing "!" would not read back.
    QString WriteToString() const;
    // False, rule unchanged, when the checksum does not match or the text is
    // longer than MaxTextLineBytes; otherwise reads every field (unreadable ones
    // take their fallbacks) and answers true.
    bool ReadFromString(const QString& text);
};

// Whether the rule prices this kind for this entry on this weekday (1 Sunday ...
// 7 Saturday). The daily period is the caller's to test.
bool RuleApplies(const TPriceRule* rule, int kind, const QString& entryName, int weekDay);

// The money prefix and suffix shared by all rules of one kind.
struct TMoneyAffixes {
    QString Prefix;
    QString Suffix;
};

class TKindMoneyAffixes {
  public:
    TKindMoneyAffixes() { Reset(); }
    // "$" for kinds 0 to 3, nothing for kind 4; no suffixes.
    void Reset();
    // Kinds outside 0..4 have no affixes.
    const TMoneyAffixes& Of(int kind) const;
    void Set(int kind, const QString& prefix, const QString& suffix);
    // Prefix, the value with two decimals, suffix: $1.20.
    QString Money(int kind, double value) const;

  private:
    std::array<TMoneyAffixes, PriceKindCount> Items;
};

// The one ordered list of price rules of all kinds and entries. It owns its
// rules and the money affixes of the kinds.
class TPriceRules : public TOwnedList<TPriceRule> {
  public:
    // A new rule of the kind at the end, with the prefix and suffix of the
    // rules of that kind already in the list.
    TPriceRule* AddNew(TPriceKind kind);

    TKindMoneyAffixes& KindMoneyAffixes() { return Affixes; }
    const TKindMoneyAffixes& KindMoneyAffixes() const { return Affixes; }
    // Sets the pair of the kind and gives every rule of that kind the same.
    void SetKindAffixes(int kind, const QString& prefix, const QString& suffix);

    // Empties the list, then reads Price<i> for i below PriceCount from the
    // section "Options"; a missing, empty or damaged value is skipped (one longer
    // than MaxTextLineBytes with a diagnostic line naming it). Each
    // rule read sets the affixes of its kind. *step goes up by one per value read.
    void Load(TSettingsStore& store, int* step = nullptr);
    // Writes Price<k> for each rule that has a rule string (k counting those
    // only) and PriceCount = k, and answers k; -1 when a value could not be
    // written. The rules without a string are added to *refused.
    int Save(TSettingsStore& store, QList<const TPriceRule*>* refused = nullptr) const;

  private:
    TKindMoneyAffixes Affixes;
};

// The settings section and value names of the stored rules.
inline constexpr char PriceSection[] = "Options";
QString PriceValueName(int index);  // Price0, Price1 ...

// Save, and a warning box that names every rule that could not be saved (an
// entry name holding "!", say), so that no rule is left out of the settings unseen.
int SavePriceRules(const TPriceRules& rules, TSettingsStore& store, const TMessageLookup& messages);

}  // namespace orvane
