#include "platform/disk_worker.h"

namespace orvane {

TDiskWorker::~TDiskWorker() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Ending = true;
    }
    Given.notify_all();
    if (Thread.joinable()) Thread.join();
}

std::thread TDiskWorker::StartThread(std::function<void()> run) {
    return std::thread(std::move(run));
}

void TDiskWorker::Post(std::function<void()> job) {
    std::unique_lock<std::mutex> hold(Lock);
    if (!Thread.joinable() && !NoThread) {
        try {
            Thread = StartThread([this] { Run(); });
        } catch (...) {
            // No thread (a limit on processes, no memory): waiting here beats
            // jobs that never run and a program that hangs at its end.
            NoThread = true;
        }
    }
    if (NoThread) {
        hold.unlock();
        RunJob(job);
        return;
    }
    Jobs.push_back(std::move(job));
    hold.unlock();
    Given.notify_one();
}

void TDiskWorker::Wait() {
    std::unique_lock<std::mutex> hold(Lock);
    Finished.wait(hold, [this] { return Jobs.empty() && !Running; });
}

void TDiskWorker::RunJob(const std::function<void()>& job) {
    try {
        job();
    } catch (...) {
    }
}

void TDiskWorker::Run() {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        Given.wait(hold, [this] { return Ending || !Jobs.empty(); });
        if (Jobs.empty()) return;  // ending, and nothing is left to do
        std::function<void()> job = std::move(Jobs.front());
        Jobs.pop_front();
        Running = true;
        hold.unlock();
        RunJob(job);
        hold.lock();
        Running = false;
        Finished.notify_all();
    }
}

}  // namespace orvane
