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

void TDiskWorker::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Jobs.push_back(std::move(job));
        if (!Thread.joinable()) Thread = std::thread([this] { Run(); });
    }
    Given.notify_one();
}

void TDiskWorker::Wait() {
    std::unique_lock<std::mutex> hold(Lock);
    Finished.wait(hold, [this] { return Jobs.empty() && !Running; });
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
        job();
        hold.lock();
        Running = false;
        Finished.notify_all();
    }
}

}  // namespace orvane
