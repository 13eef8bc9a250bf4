// Every option of the program in one table: name as stored, section, kind and
// default. TOptions holds the values; the options dialog edits it live and every
// part reads it at the moment of use. A setter that changes a value emits Changed.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace orvane {

// The default of WatchInterfaces. Infos in options.cpp copies this text during static
// initialization; since this header defines it ahead of Infos, it is initialized first.
inline const QString DefaultWatchedInterfaceNames = QStringLiteral("ppp*,wwan*,wwp*");
// Where problem reports go and the maker's page (the bug report, the about box).
inline const QString DefaultMakerMail = QStringLiteral("dev@orvane.invalid");
inline const QString DefaultMakerUrl = QStringLiteral("https://orvane.invalid/");

// X(kind, name, section, default). Kinds: Bool, Int, Text.
// Order within a section is the order LoadIni and SaveIni walk.
#define ORVANE_OPTIONS(X)                                             \
    X(Bool, StartUp, "Options", true)                                 \
    X(Bool, Minimized, "Options", false)                              \
    X(Bool, ShowSplash, "Options", true)                              \
    X(Text, HotKey, "Options", QString())                             \
    X(Bool, ShowIcon, "Options", true)                                \
    X(Bool, CheckPerf, "Options", true)                               \
    X(Bool, QuickPolling, "Options", false)                           \
    X(Bool, CSS2Browser, "Options", true)                             \
    X(Bool, MaxBrowser, "Options", true)                              \
    X(Bool, RemoveOlder, "Options", true)                             \
    X(Int, RemoveAfterDays, "Options", 100)                           \
    X(Bool, Backup, "Options", true)                                  \
    X(Bool, KeepZero, "Options", true)                                \
    X(Int, InitPhoneCounter, "Options", 0)                            \
    X(Int, InitRASCounter, "Options", 0)                              \
    X(Bool, DropEach, "Options", false)                               \
    X(Int, DropPeriod, "Options", 30)                                 \
    X(Bool, DropMidnight, "Options", true)                            \
    X(Bool, RemindEach, "Options", false)                             \
    X(Int, RemindPeriod, "Options", 10)                               \
    X(Bool, IpConnName, "Options", true)                              \
    X(Bool, IpPhoneTime, "Options", true)                             \
    X(Bool, IpPhoneCost, "Options", true)                             \
    X(Bool, IpPhoneMonthTime, "Options", false)                       \
    X(Bool, IpPhoneMonthCost, "Options", false)                       \
    X(Bool, IpConnTime, "Options", true)                              \
    X(Bool, IpConnCost, "Options", true)                              \
    X(Bool, IpConnMonthTime, "Options", false)                        \
    X(Bool, IpConnMonthCost, "Options", false)                        \
    X(Bool, IpTrafficCount, "Options", true)                          \
    X(Bool, IpTrafficCost, "Options", true)                           \
    X(Bool, IpTrafficAverage, "Options", true)                        \
    X(Bool, IpTrafficGraph, "Options", true)                          \
    X(Bool, IpTrafficRx, "Options", true)                             \
    X(Bool, IpTrafficTx, "Options", true)                             \
    X(Bool, IpTrafficTot, "Options", true)                            \
    X(Int, IpMaxAverage, "Options", 6)                                \
    X(Int, PriceConnName, "Options", 0)                               \
    X(Text, WatchInterfaces, "Options", DefaultWatchedInterfaceNames) \
    X(Text, MakerMail, "Options", DefaultMakerMail)                   \
    X(Text, MakerUrl, "Options", DefaultMakerUrl)                     \
    X(Bool, LogUserName, "Main", true)                                \
    X(Bool, LogConnName, "Main", true)                                \
    X(Bool, LogConnStart, "Main", true)                               \
    X(Bool, LogPhoneDuration, "Main", true)                           \
    X(Bool, LogRasDuration, "Main", true)                             \
    X(Bool, LogTxBytes, "Main", true)                                 \
    X(Bool, LogRxBytes, "Main", true)                                 \
    X(Bool, LogDevType, "Main", true)                                 \
    X(Bool, LogDevName, "Main", true)                                 \
    X(Bool, Column0, "Report", true)                                  \
    X(Bool, Column1, "Report", true)                                  \
    X(Bool, Column2, "Report", true)                                  \
    X(Bool, Column3, "Report", true)                                  \
    X(Bool, Column4, "Report", true)                                  \
    X(Bool, Column5, "Report", true)                                  \
    X(Bool, Column6, "Report", true)                                  \
    X(Bool, Column7, "Report", false)                                 \
    X(Bool, Column8, "Report", true)                                  \
    X(Bool, Column9, "Report", false)                                 \
    X(Bool, Column10, "Report", false)                                \
    X(Bool, Column11, "Report", false)

// The kind selects the C++ type through OptionType, the conversion in Converted and the store call
// in LoadOption and SaveOption. A new kind needs a specialization and a case in each of those
// switches; without its case, Converted hands the value back unconverted.
enum class TOptionKind { Bool, Int, Text };

// An id is the row's position in the table: StartUp is 0, Minimized 1, ShowSplash 2, HotKey 3.
// Inserting a row shifts the ids after it, which does not disturb stored settings, because those
// are found by section and name. The order still matters to the runs in options_ini.cpp, which are
// bounded by ids.
enum class TOptionId : int {
#define ORVANE_OPTION_ID(kind, name, section, def) name,
    ORVANE_OPTIONS(ORVANE_OPTION_ID)
#undef ORVANE_OPTION_ID
        Count
};
// Count follows the last option, so its value is the number of rows. It sizes Infos and Values,
// ends the last load run and doubles as the "not found" answer of OptionByName.
inline constexpr int OptionCount = int(TOptionId::Count);

struct TOptionInfo {
    // Made from the table's identifier with #name, so renaming an option there also changes the
    // name it is stored under.
    const char* Name;
    const char* Section;
    TOptionKind Kind;
    // Already in the type that belongs to Kind, so the constructor of TOptions can copy it into
    // Values without converting.
    QVariant Default;
};
// The id indexes the table unchecked and must be below Count; test the result of OptionByName
// before passing it here or to TOptions::Value.
const TOptionInfo& OptionInfo(TOptionId id);
// The id of a stored name, or Count when there is none.
TOptionId OptionByName(const QString& name);

namespace detail {
// Declared but not defined, so a table row whose kind has no specialization fails to compile
// instead of getting some default type.
template <TOptionKind K>
struct OptionType;
template <>
struct OptionType<TOptionKind::Bool> {
    using T = bool;
};
template <>
struct OptionType<TOptionKind::Int> {
    using T = int32_t;
};
template <>
struct OptionType<TOptionKind::Text> {
    using T = QString;
};
}  // namespace detail

// Holds the values in memory only; LoadIni and SaveIni carry them to and from the store.
class TOptions : public QObject {
    Q_OBJECT
  public:
    // Sets the defaults without emitting Changed, so the getters work before LoadIni has run. A
    // listener has to read the starting value itself, as THotKeySwitch does in Apply.
    explicit TOptions(QObject* parent = nullptr);

    // Typed access, one getter and setter per option: KeepZero(), SetKeepZero(v).
#define ORVANE_OPTION_ACCESS(kind, name, section, def)                                         \
    detail::OptionType<TOptionKind::kind>::T name() const {                                    \
        return Values[int(TOptionId::name)].value<detail::OptionType<TOptionKind::kind>::T>(); \
    }                                                                                          \
    void Set##name(const detail::OptionType<TOptionKind::kind>::T& v) {                        \
        SetValue(TOptionId::name, QVariant::fromValue(v));                                     \
    }
    // For example, the row X(Int, DropPeriod, "Options", 30) becomes int32_t DropPeriod() const
    // and void SetDropPeriod(const int32_t& v).
    ORVANE_OPTIONS(ORVANE_OPTION_ACCESS)
#undef ORVANE_OPTION_ACCESS

    QVariant Value(TOptionId id) const { return Values[int(id)]; }
    // Converts to the option's kind; emits Changed only when the value differs.
    void SetValue(TOptionId id, const QVariant& value);
    // Changes only the values held here, with one Changed for each option that differed; the store
    // keeps the old ones until the next SaveIni.
    void ResetToDefaults();

  signals:
    // Emitted after the value is stored. Directly connected handlers run inside the setter call,
    // so one that sets another option nests a second Changed in the first. The type is written
    // with its namespace because moc records the signature as text.
    void Changed(orvane::TOptionId id);

  private:
    // Indexed by int(TOptionId). Each element holds the type of its option's kind, since it is
    // written only from Default or from the result of Converted; the typed getters rely on that.
    QVariant Values[OptionCount];
};

}  // namespace orvane
