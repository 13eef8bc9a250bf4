// Jobs that wait for the disk (a flush, a whole small file written aside and
// renamed), run one after another in the order given on a thread of their own,
// so that the window thread does not wait for the disk after each record.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

class TDiskWorker {
  public:
    TDiskWorker() = default;
    // Runs what was given, then ends the thread.
    ~TDiskWorker();
    TDiskWorker(const TDiskWorker&) = delete;
    TDiskWorker& operator=(const TDiskWorker&) = delete;

    // The job runs after every job given before it. The thread starts with the first.
    void Post(std::function<void()> job);
    // Returns once every job given so far has run.
    void Wait();

  private:
    void Run();

    std::mutex Lock;
    std::condition_variable Given;
    std::condition_variable Finished;
    std::deque<std::function<void()>> Jobs;
    bool Running = false;  // a job is being run
    bool Ending = false;
    std::thread Thread;
};

}  // namespace orvane
