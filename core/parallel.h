// Work split over the machine's cores for loops whose result does not depend on the order in
// which their pieces run. Exceptions of a piece reach the caller after every piece has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <windows.h>

class VyFunctionThread;

namespace VELKARO::Core::Parallel {

// Threads worth starting for one loop: the processors, at most 16.
unsigned WorkerCount();

// The slices ForEachSlice cuts count items into: at least minSlice items each, one a worker.
size_t SliceCount(size_t count, size_t minSlice);

// Runs body (slice number, begin, end) over [0, count) cut into SliceCount consecutive slices,
// one a thread (the calling thread takes the first); with one slice it runs here alone. Of the
// exceptions the slices raise, the one of the earliest slice is rethrown.
void ForEachSlice(size_t count, size_t minSlice, const std::function<void(size_t slice, size_t begin, size_t end)>& body);

// Jobs run on worker threads, started with the first job, in the order they were given. Give
// blocks while too many jobs wait; Finish waits for all and rethrows the exception of the
// earliest job that failed. The destructor waits too, so no job outlives what it works on.
// Where no thread can start, Give runs the job itself.
class JobQueue {
public:
    explicit JobQueue(unsigned workers = WorkerCount(), size_t mostWaiting = 0);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void Give(std::function<void()> job);
    void Finish();

private:
    struct Job {
        std::function<void()> work;
        size_t number;
    };
    void Work();
    void Stop();
    void Run(Job& job);

    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE changed_;
    std::deque<Job> waiting_;
    std::vector<std::unique_ptr<VyFunctionThread>> threads_;
    unsigned workers_;
    size_t mostWaiting_;
    size_t given_ = 0;
    size_t running_ = 0;
    bool stopping_ = false;
    size_t failedNumber_ = SIZE_MAX;
    std::exception_ptr failure_;
};

} // namespace VELKARO::Core::Parallel
