// Work split over the machine's cores for loops whose result does not depend on the order in
// which their pieces run. One set of worker threads, started when first needed, serves every
// loop; a loop's pieces go before the jobs waiting, and a caller that waits runs its own waiting
// pieces itself. Exceptions of a piece reach the caller after every piece has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace VELKARO {
namespace Core {
namespace Parallel {

// Threads worth using for one loop, the caller's included: the processors, at most 16.
unsigned WorkerCount();

// Ends the worker threads and waits for them, for the end of a program: no thread may outlive
// its main function. Loops and jobs after it run on their callers alone.
void StopWorkers();

// The slices ForEachSlice cuts count items into: at least minSlice items each, one a worker.
size_t SliceCount(size_t count, size_t minSlice);

// Runs body (slice number, begin, end) over [0, count) cut into SliceCount consecutive slices,
// one a thread (the calling thread takes the first); with one slice it runs here alone. Of the
// exceptions the slices raise, the one of the earliest slice is rethrown.
void ForEachSlice(size_t count, size_t minSlice, const std::function<void(size_t slice, size_t begin, size_t end)>& body);

// Jobs run on the worker threads in the order they were given. Give blocks while too many jobs
// wait; Finish waits for all and rethrows the exception of the earliest job that failed. The
// destructor waits too, so no job outlives what it works on.
class JobQueue {
public:
    explicit JobQueue(size_t mostWaiting = 0);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void Give(std::function<void()> job);
    void Finish();

private:
    struct State;
    State* state_;
};

} // namespace Parallel
} // namespace Core
} // namespace VELKARO
