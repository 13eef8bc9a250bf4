// A browser on plain objects with the report's texts, prices with money
// affixes of their own, and the report of its list as the menu makes it.
#pragma once

#include <QByteArray>
#include <QLocale>

#include "browser_fixture.h"
#include "report/report_writer.h"
#include "util/date_time.h"

namespace orvane::test {

// Dates and times as in Britain while it lives: dd/MM/yyyy HH:mm:ss, a point.
class TLocaleScope {
  public:
    explicit TLocaleScope(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedKingdom))
        : Old(FormatLocale()) {
        SetFormatLocale(locale);
    }
    ~TLocaleScope() { SetFormatLocale(Old); }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

  private:
    QLocale Old;
};

inline void AddReportMessages(TMessageTable& m) {
    const char* const texts[][2] = {
        {"RepTitle", "Connection report"},
        {"RepURL", "https://orvane.invalid/"},
        {"RepInvitation", "Made with Orvane"},
        {"RepConnection", "Connection:"},
        {"RepAllConnections", "all connections"},
        {"RepUser", "User:"},
        {"RepAllUsers", "all users"},
        {"RepPeriod", "Period:"},
        {"RepDailyPeriod", "Time of day:"},
        {"RepFrom", "from"},
        {"RepTo", "to"},
        {"RepDate", "Date"},
        {"RepTime", "Time"},
        {"RepTelephone", "Telephone line"},
        {"RepRAS", "Network connection"},
        {"RepTransfer", "Sent"},
        {"RepReceive", "Received"},
        {"RepTotal", "Total traffic"},
        {"RepDuration", "Duration"},
        {"RepCost", "Cost"},
        {"RepCounter", "Volume"},
    };
    for (const auto& t : texts) m.Set(QLatin1String(t[0]), QString::fromUtf8(t[1]));
}

struct TReportFixture : TBrowserFixture {
    TReportFixture() { AddReportMessages(Messages); }

    // One rule of the kind for every connection: price per unit.
    TPriceRule* Price(TPriceKind kind, double price, int unit, const QString& prefix,
                      const QString& suffix = QString()) {
        TPriceRule* rule = Rules.AddNew(kind);
        rule->Price = price;
        rule->UnitSize = unit;
        Rules.SetKindAffixes(kind, prefix, suffix);
        return rule;
    }

    // The tree built and the list filled with the records of this month, as
    // after the first tick.
    void Show() {
        Browser->SetPreset(DpCurrentMonth);
        Browser->BuildTree();
        Dispatch();
    }

    // The report of the list as it stands, with the selection and filter shown.
    QByteArray Report() {
        TReportWriter writer(Messages, Rules.KindMoneyAffixes(), Browser->CostCache());
        writer.Columns = Columns;
        writer.Css2Browser = Css2;
        const TRecordFilter f = Browser->CurrentFilter();
        return writer.Write(Log, Browser->List().Rows(),
                            {Browser->SelUserName(), Browser->SelConnName(), f.FirstDate,
                             f.LastDate, f.FirstTime, f.LastTime});
    }
    QString ReportText() { return QString::fromUtf8(Report()); }

    TReportColumns Columns = TReportColumns::FromOptions(Options);
    bool Css2 = true;
};

}  // namespace orvane::test
