// The disk worker runs its jobs in the order given, off the caller's thread,
// and where no thread can be had, at once on the caller's: never a job that
// is not run, nor a Wait that does not return.
#include "platform/disk_worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <vector>

using namespace orvane;

namespace {

class TThreadlessWorker : public TDiskWorker {
  protected:
    std::thread StartThread(std::function<void()>) override {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

TEST(DiskWorker, JobsRunInTurnOnTheirThreadOrAtOnceWithoutOne) {
    for (const bool threadless : {false, true}) {
        SCOPED_TRACE(threadless ? "no thread to be had" : "a thread of its own");
        std::unique_ptr<TDiskWorker> worker =
            threadless ? std::make_unique<TThreadlessWorker>() : std::make_unique<TDiskWorker>();
        std::vector<int> done;  // written by one thread at a time, read after Wait
        std::vector<std::thread::id> where;
        for (int i = 0; i < 50; ++i)
            worker->Post([&, i] {
                if (i == 7) throw std::runtime_error("a job that fails");
                done.push_back(i);
                where.push_back(std::this_thread::get_id());
            });
        worker->Wait();
        ASSERT_EQ(done.size(), 49u);
        for (size_t i = 1; i < done.size(); ++i) EXPECT_LT(done[i - 1], done[i]);
        EXPECT_EQ(where.front() == std::this_thread::get_id(), threadless);
    }
}

}  // namespace
