// The browser's deferred work: events raise request flags, and the 100 ms
// QuickTimer runs the pending jobs in a fixed order, so that many events in a
// row cost one refill. The timer runs only when a flag was raised: a window
// left alone wakes the program no more often than its polling does.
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

    // A request flag: raising it starts the QuickTimer unless it runs.
    class TRequest {
      public:
        explicit TRequest(TBrowserDispatcher& owner) : Owner(owner) {}
        TRequest& operator=(bool on) {
            On = on;
            if (on) Owner.Arm();
            return *this;
        }
        TRequest& operator=(const TRequest& other) { return *this = bool(other); }
        operator bool() const { return On; }

      private:
        TBrowserDispatcher& Owner;
        bool On = false;
    };
    TRequest PresetsRequested{*this};
    TRequest RefillRequested{*this};
    TRequest TotalsRequested{*this};
    TRequest HideAppRequested{*this};

    // The jobs run within Interval (the log is followed too); nothing while stopped.
    void Arm();

  private:
    static void RunJob(const std::function<void()>& job);

    QTimer* Timer;
    TJobs Jobs;
    bool Stopped = true;
};

}  // namespace orvane
