// The browser's deferred work: events raise request flags, and the 100 ms
// QuickTimer runs the pending jobs in a fixed order, so that many events in a
// row cost one refill.
#pragma once

#include <QObject>
#include <functional>

class QTimer;

namespace orvane {

class TBrowserDispatcher : public QObject {
    Q_OBJECT
  public:
    static constexpr int Interval = 100;

    struct TJobs {
        std::function<void()> FollowLog;  // before the flags: the log's own changes
        std::function<void()> FillTimePresets;
        std::function<void()> FillList;
        std::function<void()> UpdateTotals;
        std::function<void()> HideApplication;
    };

    explicit TBrowserDispatcher(QObject* parent = nullptr);
    void SetJobs(TJobs jobs) { Jobs = std::move(jobs); }

    QTimer* QuickTimer() const { return Timer; }
    void Start();
    void Stop();

    // QuickTimerTimer: each job whose flag is set, after clearing its flag, in
    // this order; a job that fails stops neither the others nor the timer.
    void Run();

    bool PresetsRequested = false;
    bool RefillRequested = false;
    bool TotalsRequested = false;
    bool HideAppRequested = false;

  private:
    static void RunJob(const std::function<void()>& job);

    QTimer* Timer;
    TJobs Jobs;
    bool Stopped = true;
};

}  // namespace orvane
