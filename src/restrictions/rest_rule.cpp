#include "restrictions/rest_rule.h"

#include <QLocale>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "platform/diagnostic_log.h"
#include "settings/rule_strings.h"
#include "settings/settings_store.h"
#include "util/date_time.h"
#include "util/format.h"
#include "util/message_lookup.h"
#include "util/numbers.h"

namespace orvane {

namespace {

const QString EmptyMark = QStringLiteral("___");

quint64 NewSerial() {
    static std::atomic<quint64> next{1};
    return next++;
}

QString TextField(const QString& text) { return text.isEmpty() ? EmptyMark : text; }
QString ReadTextField(const QString& word) { return word == EmptyMark ? QString() : word; }

// Reads back as itself: the reader splits at "!", trims every word and takes
// the marker for an empty text.
bool CanBeStored(const QString& text) {
    return !text.contains(RuleFieldEnd) && text != EmptyMark && TrimBlanks(text) == text;
}

QString ValueText(double value) { return LocaleNumber(value, 'g', 15); }

// The writer puts the user's decimal separator into the number, so a rule
// saved under one locale must read under another: a comma or a point, or the
// current locale's own separator, all stand for the decimal point. Group
// separators are never written, so none is accepted.
bool ReadValue(const QString& word, double* value) {
    if (word.isEmpty()) return false;
    QString text = word;
    const QString point = FormatDecimalPoint();
    if (point != QLatin1String(".") && point != QLatin1String(","))
        text.replace(point, QStringLiteral("."));
    text.replace(u',', u'.');
    if (text.count(u'.') > 1) return false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace

TRestRule::TRestRule() : Serial(NewSerial()) {}

TRestRule::TRestRule(const TRestRule& other)
    : Enabled(other.Enabled),
      Name(other.Name),
      UserName(other.UserName),
      ConnName(other.ConnName),
      Value(other.Value),
      Action(other.Action),
      Type(other.Type),
      Period(other.Period),
      Serial(NewSerial()) {}

TRestRule& TRestRule::operator=(const TRestRule& other) {
    // The fields only: this rule stays the rule it was.
    Enabled = other.Enabled;
    Name = other.Name;
    UserName = other.UserName;
    ConnName = other.ConnName;
    Value = other.Value;
    Action = other.Action;
    Type = other.Type;
    Period = other.Period;
    return *this;
}

QString TRestRule::WriteToString() const {
    if (!CanBeStored(UserName) || !CanBeStored(ConnName) || !CanBeStored(Name) ||
        !std::isfinite(Value))
        return QString();
    // On the wire the type comes before the action.
    return WriteRuleFields({
        TextField(UserName),
        TextField(ConnName),
        TextField(Name),
        Enabled ? QStringLiteral("x") : QStringLiteral("o"),
        ValueText(Value),
        IntToDec(Type),
        IntToDec(Action),
        IntToDec(Period),
    });
}

bool TRestRule::ReadFromString(const QString& text) {
    QStringList words;
    if (!ReadRuleFields(text, &words)) return false;
    auto word = [&words](int n) { return n <= words.size() ? words[n - 1] : QString(); };

    // A limit that is no number would otherwise be 0, and a "To Disconnect"
    // rule at 0 hangs up every call it sees.
    double value = 0.0;
    if (!ReadValue(word(5), &value)) return false;
    UserName = ReadTextField(word(1));
    ConnName = ReadTextField(word(2));
    Name = ReadTextField(word(3));
    Enabled = word(4) == QLatin1String("x");
    Value = value;
    Type = TRestType(uint8_t(RadixToInt(word(6), 10)));
    Action = TRestAction(uint8_t(RadixToInt(word(7), 10)));
    Period = TRestPeriod(uint8_t(RadixToInt(word(8), 10)));
    return true;
}

// ---- The rule list ---------------------------------------------------------

QString RestValueName(int index) { return QStringLiteral("Rest") + QString::number(index); }

void TRestRules::Load(TSettingsStore& store) {
    Clear();
    const QString section = QString::fromLatin1(RestSection);
    for (const QString& text :
         store.ReadNumberedTexts(section, QStringLiteral("Rest"), QStringLiteral("RestCount"))) {
        if (text.isEmpty()) continue;
        auto rule = std::make_unique<TRestRule>();
        if (rule->ReadFromString(text)) Add(std::move(rule));
    }
}

int TRestRules::Save(TSettingsStore& store, QList<const TRestRule*>* refused) const {
    return WriteRuleStrings(store, QString::fromLatin1(RestSection), QStringLiteral("Rest"),
                            QStringLiteral("RestCount"), *this, refused);
}

int SaveRestRules(const TRestRules& rules, TSettingsStore& store, const TMessageLookup& messages) {
    QList<const TRestRule*> refused;
    const int written = rules.Save(store, &refused);
    QStringList names;
    for (const TRestRule* rule : std::as_const(refused)) {
        QString name = rule->Name + QStringLiteral(" (") +
                       messages.Message(QStringLiteral("MsgUser")) + u' ' + rule->UserName;
        if (!rule->ConnName.isEmpty()) name += QStringLiteral(", ") + rule->ConnName;
        names.append(name + u')');
    }
    WarnRulesNotSaved(messages.Message(QStringLiteral("RestMsgNotSaved")), names);
    return written;
}

}  // namespace orvane
