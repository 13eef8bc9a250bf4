// Restriction rules: a limit on what one user may spend of telephone time,
// connection time, traffic or their cost in a session, a day or a month, and
// whether reaching it reminds the user or hangs up; and their stored text form.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "util/owned_list.h"

namespace orvane {

class TMessageLookup;
class TSettingsStore;

// The codes are stored in the rule strings and keep their values. Odd codes
// limit money, even ones a quantity.
enum TRestType : uint8_t {
    RtPhoneTime = 0,     // minutes
    RtPhoneCost = 1,     // kind 0 prices
    RtRasTime = 2,       // minutes
    RtRasCost = 3,       // kind 1 prices
    RtTxTraffic = 4,     // kilobytes
    RtTxCost = 5,        // kind 2 prices
    RtRxTraffic = 6,     // kilobytes
    RtRxCost = 7,        // kind 3 prices
    RtTotalTraffic = 8,  // kilobytes
    RtTotalCost = 9,     // kind 4 prices for the session, kinds 2 and 3 for the logged part
};
inline constexpr int RestTypeCount = 10;

enum TRestAction : uint8_t { RaRemind = 0, RaDisconnect = 1 };
enum TRestPeriod : uint8_t { RpSession = 0, RpDay = 1, RpMonth = 2 };

class TRestRule {
  public:
    TRestRule();
    TRestRule(const TRestRule& other);
    TRestRule& operator=(const TRestRule& other);

    bool Enabled = true;
    QString Name;
    QString UserName;  // in the form the log keeps it; an empty one matches nobody
    QString ConnName;  // empty: every entry
    double Value = 0.0;
    TRestAction Action = RaRemind;
    TRestType Type = RtRasCost;
    TRestPeriod Period = RpSession;

    // A number of this run that no other rule gets, never stored: what a
    // connection remembers of a rule is kept under it, so moving or removing
    // rules never hands one rule's memory to another. A copy gets a new one.
    quint64 Id() const { return Serial; }

    // The checksum and the eight fields; empty when the rule cannot be
    // written so that it reads back the same: a name holding "!" (there is no
    // escape for it), a name that is "___" or begins or ends in a blank, a
    // limit that is no finite number, or a body longer than the reader takes.
    QString WriteToString() const;
    // False, and the rule unchanged, when the checksum does not match, the
    // text is longer than MaxTextLineBytes, or the limit is no number.
    bool ReadFromString(const QString& text);

  private:
    quint64 Serial;
};

// The one ordered list of the restriction rules of all users. Its order
// decides which rules take the check slots of a connection.
class TRestRules : public TOwnedList<TRestRule> {
  public:
    // Empties the list, then reads Rest<i> for i below RestCount from the
    // section "Options"; a missing, empty or refused value is skipped (one
    // longer than MaxTextLineBytes with a diagnostic line naming it).
    void Load(TSettingsStore& store);
    // Writes Rest<j> for each rule that has a rule string (j counting those
    // only) and RestCount = j, and answers j; -1 when a value could not be
    // written. The rules without a string are added to *refused.
    int Save(TSettingsStore& store, QList<const TRestRule*>* refused = nullptr) const;
};

inline constexpr char RestSection[] = "Options";
QString RestValueName(int index);  // Rest0, Rest1 ...

// Save, and a warning box that names every rule that could not be saved, so
// that no rule is left out of the settings unseen.
int SaveRestRules(const TRestRules& rules, TSettingsStore& store, const TMessageLookup& messages);

}  // namespace orvane
