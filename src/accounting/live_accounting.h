// The live accounting step of each poll tick: prices the connections in
// progress, fills the info panel's rows and graphs, runs the restriction
// checks and sets the tray icon and hint.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "accounting/connection_fields.h"
#include "util/date_time.h"

namespace orvane {

class TClock;
class TCostCalculator;
class TMessageLookup;
class TOptions;
class TPriceRules;

// The day and month figures of one live call, taken from the log once (before
// any part of the session reaches it) and kept until the call ends. -1 means
// "not yet known".
struct TAccountingCache {
    int32_t DayPhoneSeconds = -1;
    double DayPhoneCost = -1.0;
    int32_t MonthPhoneSeconds = -1;
    double MonthPhoneCost = -1.0;

    int32_t DayRasSeconds = -1;
    double DayRasCost = -1.0;
    int32_t MonthRasSeconds = -1;
    double MonthRasCost = -1.0;

    double DayTxBytes = -1.0;
    double DayTxCost = -1.0;
    double MonthTxBytes = -1.0;
    double MonthTxCost = -1.0;

    double DayRxBytes = -1.0;
    double DayRxCost = -1.0;
    double MonthRxBytes = -1.0;
    double MonthRxCost = -1.0;
};

// The figures of one connection on one tick, as the restriction checks see them.
// While dialling, the connection-time and traffic session values are 0 and their
// day and month values -1 (not yet known).
struct TLiveFigures {
    // The name the session was priced under here; empty: its prices were not
    // worked out by the live accounting.
    QString PricedEntry;
    TDateTime Start = 0;       // the session's
    int32_t PhoneSeconds = 0;  // session
    int32_t RasSeconds = 0;
    TDateTime RasStart = 0;
    bool RasPriced = false;  // connected: the connection and traffic figures are priced
    double PhoneCost = 0;
    double RasCost = 0;
    double TxBytes = 0;
    double RxBytes = 0;
    double TotalBytes = 0;
    double TxCost = 0;
    double RxCost = 0;
    double TotalCost = 0;  // under the kind 4 rules
    // Day and month, from the log, taken before any part of the session reached it.
    TAccountingCache Logged;
    double DayTrafficBytes = -1;  // day outgoing plus incoming bytes
    double MonthTrafficBytes = -1;
    double DayTrafficCost = -1;  // day outgoing plus incoming cost (kinds 2 and 3)
    double MonthTrafficCost = -1;
};

// The info panel as this step fills it.
class TInfoPanelSink {
  public:
    virtual ~TInfoPanelSink() = default;
    virtual void SetRowCount(int count) = 0;
    virtual void BeginUpdate() = 0;
    // Columns: 0 name, 1 telephone, 2 connection, 3 outgoing, 4 incoming, 5 total.
    virtual void SetCell(int column, int row, const QString& text) = 0;
    virtual void AddGraphSample(int column, int row, int level) = 0;  // 0..255
    virtual void EndUpdate() = 0;
    // The cell's speed graph starts empty: a connection came at this row.
    virtual void ResetGraph(int column, int row) {}
    // The connection of this row is gone: its graphs go with it, and those of
    // the rows after it move up with their connections.
    virtual void RemoveRow(int row) {}
};

// The tray icon: 0 disconnected, 2 connected, 3 dialling.
class TTraySink {
  public:
    virtual ~TTraySink() = default;
    virtual int CurrentIcon() const = 0;
    virtual void SetIcon(int index) = 0;
    virtual void SetHint(const QString& hint) = 0;
};

inline constexpr int TrayIconDisconnected = 0;
inline constexpr int TrayIconConnected = 2;
inline constexpr int TrayIconDialling = 3;

class TLiveAccounting {
  public:
    // Nothing is owned. panel and tray may be absent.
    TLiveAccounting(TCostCalculator& costs, const TPriceRules& rules, const TOptions& options,
                    const TClock& clock, const TMessageLookup& messages, TInfoPanelSink* panel,
                    TTraySink* tray);

    // Called once per connection and tick, after its cells are built.
    using TRestrictionCheck =
        std::function<void(int row, const TConnectionFields&, const TLiveFigures&)>;
    void SetRestrictionCheck(TRestrictionCheck check) { Check = std::move(check); }
    void SetPanel(TInfoPanelSink* panel) { Panel = panel; }
    TInfoPanelSink* InfoPanel() const { return Panel; }
    void SetTray(TTraySink* tray) { Tray = tray; }

    // One tick over the tracked connections in list order (row 0, 1, ...). The
    // figures of a call no longer in the list are dropped.
    void Run(const QList<const TConnectionFields*>& connections);

    // The tracker's news for the panel's graphs: a connection came at this row
    // (its traffic graphs start empty), or went from it.
    void ConnectionAdded(int row);
    void ConnectionRemoved(int row);

    // The price rules changed: at the next run the kept day and month costs
    // of each call are priced anew from the records before the call. Its
    // seconds and bytes are kept as they are: the log may hold parts of the
    // call by now, which the session's own figures count already.
    void PricesChanged() { Reprice = true; }

    // The day and month figures kept for a call, made (all unknown) when missing.
    TAccountingCache& CacheOf(quint64 callId) { return Caches[callId]; }
    bool HasCache(quint64 callId) const { return Caches.count(callId) != 0; }

    // The figures of the last tick, by row.
    const QList<TLiveFigures>& Figures() const { return LastFigures; }

    // A time cell: "H:MM:SS", "=" and the cost, " [" month time "=" month cost "]",
    // each part as the four options allow.
    QString TimeCell(bool time, bool cost, bool monthTime, bool monthCost, int kind,
                     int32_t seconds, double sessionCost, int32_t monthSeconds,
                     double monthCostValue) const;

  private:
    QString TrafficCell(int kind, double bytes, double cost, double rate) const;
    // The text of a cell made from these figures and flags (and the kind's
    // money affixes): made anew only when one of them differs from the last
    // tick's, as most ticks repeat the figures of the one before and making
    // money texts costs far more than comparing them.
    struct TCellText {
        std::array<double, 5> Figures{};
        int Flags = -1;
        QString Prefix, Suffix;
        QString Text;
    };
    template <typename Make>
    QString CellText(int row, int column, int kind, int flags, const std::array<double, 5>& figures,
                     const Make& make);
    void FillPhoneFigures(const QString& entry, const QString& user, TAccountingCache& cache);
    void FillRasFigures(const QString& entry, const QString& user, TAccountingCache& cache);
    void RepriceLogged(const QString& entry, const QString& user, TDateTime sessionStart,
                       TAccountingCache& cache);

    TCostCalculator& Costs;
    const TPriceRules& Rules;
    const TOptions& Options;
    const TClock& ClockRef;
    const TMessageLookup& Messages;
    std::unordered_map<quint64, TAccountingCache> Caches;
    TInfoPanelSink* Panel;
    TTraySink* Tray;
    TRestrictionCheck Check;
    QList<TLiveFigures> LastFigures;
    std::vector<std::array<TCellText, 6>> CellTexts;  // by row, then column
    bool Reprice = false;
};

}  // namespace orvane
