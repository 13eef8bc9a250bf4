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
    virtual ~TDiskWorker();
    TDiskWorker(const TDiskWorker&) = delete;
    TDiskWorker& operator=(const TDiskWorker&) = delete;

    // The job runs after every job given before it. The thread starts with the
    // first; where no thread can be started, each job runs at once, here.
    void Post(std::function<void()> job);
    // Returns once every job given so far has run.
    void Wait();

  protected:
    // A test may fail it as the system can (std::system_error).
    virtual std::thread StartThread(std::function<void()> run);

  private:
    void Run();
    // A job that throws has failed; the ones after it still run.
    static void RunJob(const std::function<void()>& job);

    std::mutex Lock;
    std::condition_variable Given;
    std::condition_variable Finished;
    std::deque<std::function<void()>> Jobs;
    bool Running = false;  // a job is being run
    bool Ending = false;
    bool NoThread = false;  // it could not be started: jobs run where they are given
    std::thread Thread;
};

}  // namespace orvane
