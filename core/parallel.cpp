#include "core/parallel.h"

#include "vyl/vy_thread.h"

#include <algorithm>

namespace VELKARO::Core::Parallel {

unsigned WorkerCount()
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return std::clamp<unsigned>(info.dwNumberOfProcessors, 1, 16);
}

size_t SliceCount(size_t count, size_t minSlice)
{
    return std::max<size_t>(1, std::min<size_t>(WorkerCount(), count / std::max<size_t>(minSlice, 1)));
}

void ForEachSlice(size_t count, size_t minSlice, const std::function<void(size_t, size_t, size_t)>& body)
{
    const size_t slices = SliceCount(count, minSlice);
    if (slices == 1) {
        body(0, 0, count);
        return;
    }
    std::vector<std::exception_ptr> failures(slices);
    auto run = [&](size_t slice) {
        try {
            body(slice, count * slice / slices, count * (slice + 1) / slices);
        } catch (...) {
            failures[slice] = std::current_exception();
        }
    };
    // A thread that cannot start leaves its slice and those after it to this thread.
    std::vector<std::unique_ptr<VyFunctionThread>> threads;
    size_t started = 1;
    for (; started < slices; ++started) {
        try {
            auto thread = std::make_unique<VyFunctionThread>([&run, started] { run(started); });
            thread->Start();
            threads.push_back(std::move(thread));
        } catch (...) {
            break;
        }
    }
    for (size_t slice = started; slice < slices; ++slice) {
        run(slice);
    }
    run(0);
    for (auto& thread : threads) {
        thread->Wait();
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

JobQueue::JobQueue(unsigned workers, size_t mostWaiting)
    : workers_(std::max(workers, 1u)), mostWaiting_(mostWaiting != 0 ? mostWaiting : 2 * workers_)
{
    ::InitializeCriticalSection(&lock_);
    ::InitializeConditionVariable(&changed_);
}

JobQueue::~JobQueue()
{
    Stop();
    ::DeleteCriticalSection(&lock_);
}

void JobQueue::Stop()
{
    ::EnterCriticalSection(&lock_);
    stopping_ = true;
    ::LeaveCriticalSection(&lock_);
    ::WakeAllConditionVariable(&changed_);
    for (auto& thread : threads_) {
        thread->Wait();
    }
    threads_.clear();
}

void JobQueue::Give(std::function<void()> job)
{
    ::EnterCriticalSection(&lock_);
    const bool start = threads_.empty() && given_ == 0;
    ::LeaveCriticalSection(&lock_);
    if (start) {
        for (unsigned i = 0; i < workers_; ++i) {
            try {
                auto thread = std::make_unique<VyFunctionThread>([this] { Work(); });
                thread->Start();
                threads_.push_back(std::move(thread));
            } catch (...) {
                break;
            }
        }
    }
    if (threads_.empty()) {
        Job here{std::move(job), given_++};
        Run(here);
        return;
    }
    ::EnterCriticalSection(&lock_);
    while (waiting_.size() >= mostWaiting_) {
        ::SleepConditionVariableCS(&changed_, &lock_, INFINITE);
    }
    waiting_.push_back(Job{std::move(job), given_++});
    ::LeaveCriticalSection(&lock_);
    ::WakeAllConditionVariable(&changed_);
}

// Runs a job outside the lock and keeps its failure when no earlier job failed.
void JobQueue::Run(Job& job)
{
    std::exception_ptr failure;
    try {
        job.work();
    } catch (...) {
        failure = std::current_exception();
    }
    job.work = nullptr;
    if (failure) {
        ::EnterCriticalSection(&lock_);
        if (job.number < failedNumber_) {
            failedNumber_ = job.number;
            failure_ = failure;
        }
        ::LeaveCriticalSection(&lock_);
    }
}

void JobQueue::Work()
{
    ::EnterCriticalSection(&lock_);
    for (;;) {
        // The jobs given before a stop are still done: the destructor only waits.
        if (waiting_.empty()) {
            if (stopping_) {
                break;
            }
            ::SleepConditionVariableCS(&changed_, &lock_, INFINITE);
            continue;
        }
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        ++running_;
        ::LeaveCriticalSection(&lock_);
        ::WakeAllConditionVariable(&changed_);
        Run(job);
        ::EnterCriticalSection(&lock_);
        --running_;
        ::WakeAllConditionVariable(&changed_);
    }
    ::LeaveCriticalSection(&lock_);
}

void JobQueue::Finish()
{
    ::EnterCriticalSection(&lock_);
    while (!waiting_.empty() || running_ != 0) {
        ::SleepConditionVariableCS(&changed_, &lock_, INFINITE);
    }
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    failedNumber_ = SIZE_MAX;
    ::LeaveCriticalSection(&lock_);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace VELKARO::Core::Parallel
