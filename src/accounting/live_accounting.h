// The live accounting step of each poll tick: prices the connections in
// progress, fills the info panel's rows and graphs, runs the restriction
// checks and sets the tray icon and hint.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "accounting/accounting_cache.h"
#include "util/date_time.h"

namespace orvane {

class TCostCalculator;
class TOptions;
class TPriceRules;

// What the step needs of one tracked connection, filled by the tracker each tick.
struct TLiveConnection {
    QString EntryName;
    QString UserName;
    bool Connected = false;
    QString StateName;  // may be empty
    TDateTime SessionStart = 0;
    // Session totals: the part already cut into the log plus the current part.
    int32_t PhoneSeconds = 0;
    int32_t RasSeconds = 0;
    qint64 TxBytes = 0;
    qint64 RxBytes = 0;
    double TxRate = 0;  // bytes per poll tick
    double RxRate = 0;
    int RateTicks = 0;  // 0 on the ticks where new average speeds were taken
    // The connection's day and month figures (not owned); filled here on first
    // use and kept by the connection. Without one they are taken every tick.
    TAccountingCache* Cache = nullptr;
};

// The figures of one connection on one tick, as the restriction checks see them.
// While dialling, the connection-time and traffic session values are 0 and their
// day and month values -1 (not yet known).
struct TLiveFigures {
    int32_t PhoneSeconds = 0;  // session
    int32_t RasSeconds = 0;
    TDateTime RasStart = 0;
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
                    TInfoPanelSink* panel, TTraySink* tray);

    // Called once per connection and tick, after its cells are built.
    using TRestrictionCheck =
        std::function<void(int row, const TLiveConnection&, const TLiveFigures&)>;
    void SetRestrictionCheck(TRestrictionCheck check) { Check = std::move(check); }
    void SetPanel(TInfoPanelSink* panel) { Panel = panel; }
    void SetTray(TTraySink* tray) { Tray = tray; }

    // One tick over the tracked connections in list order (row 0, 1, ...).
    void Run(const QList<TLiveConnection>& connections);

    // The figures of the last tick, by row.
    const QList<TLiveFigures>& Figures() const { return LastFigures; }

    // A time cell: "H:MM:SS", "=" and the cost, " [" month time "=" month cost "]",
    // each part as the four options allow.
    QString TimeCell(bool time, bool cost, bool monthTime, bool monthCost, int kind,
                     int32_t seconds, double sessionCost, int32_t monthSeconds,
                     double monthCostValue) const;

  private:
    QString TrafficCell(int kind, double bytes, double cost, double rate) const;
    void FillPhoneFigures(const TLiveConnection& c, TAccountingCache& cache);
    void FillRasFigures(const TLiveConnection& c, TAccountingCache& cache);

    TCostCalculator& Costs;
    const TPriceRules& Rules;
    const TOptions& Options;
    TInfoPanelSink* Panel;
    TTraySink* Tray;
    TRestrictionCheck Check;
    QList<TLiveFigures> LastFigures;
};

}  // namespace orvane
