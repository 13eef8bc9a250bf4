/*
 * Lets many events cost one pass: a raised flag arms a single-shot timer, and its timeout takes
 * the flags in order. A flag raised by an earlier job is still served in the same pass.
 */
#include "browser/browser_dispatcher.h"

#include <QTimer>
#include <exception>

#include "platform/diagnostic_log.h"

namespace orvane {

TBrowserDispatcher::TBrowserDispatcher(QObject* parent) : QObject(parent), Timer(new QTimer(this)) {
    Timer->setObjectName(QStringLiteral("QuickTimer"));
    Timer->setInterval(Interval);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TBrowserDispatcher::Run);
}

void TBrowserDispatcher::Start() {
    Stopped = false;
    // Started without looking at the flags, so requests raised while stopped are served by the
    // first timeout.
    Timer->start();
}

void TBrowserDispatcher::Arm() {
    if (!Stopped && !Timer->isActive()) Timer->start();
}

void TBrowserDispatcher::Stop() {
    Stopped = true;
    Timer->stop();
}

void TBrowserDispatcher::RunJob(const std::function<void()>& job) {
    if (!job) return;
    try {
        job();
    } catch (const std::exception& e) {
        WriteDiagnosticLine(QStringLiteral("Browser job failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteDiagnosticLine(QStringLiteral("Browser job failed"));
    }
}

void TBrowserDispatcher::Run() {
    // Run can also be called directly, with the timeout still pending.
    Timer->stop();
    RunJob(Jobs.FollowLog);
    if (PresetsRequested) {
        // Cleared before the job runs, so that a request raised by the job itself is kept for the
        // next pass.
        PresetsRequested = false;
        RunJob(Jobs.FillTimePresets);
    }
    if (RefillRequested) {
        RefillRequested = false;
        RunJob(Jobs.FillList);
    }
    if (TotalsRequested) {
        TotalsRequested = false;
        RunJob(Jobs.UpdateTotals);
    }
    if (HideAppRequested) {
        HideAppRequested = false;
        RunJob(Jobs.HideApplication);
    }
    // A job that raised a flag again has started the timer for it.
}

}  // namespace orvane
