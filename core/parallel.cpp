#include "core/parallel.h"

#include "vyl/vy_thread.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace VELKARO {
namespace Core {
namespace Parallel {

namespace {

// Pieces that belong together: the caller waits until none of them is left.
struct Group {
    size_t pending = 0;
};

// The worker threads and the pieces waiting for them. Made once and never destroyed: the
// threads wait for work until the process ends.
class Pool {
public:
    static Pool& Get()
    {
        static Pool* const pool = new Pool();
        return *pool;
    }

    void Submit(Group& group, std::function<void()> piece)
    {
        ::EnterCriticalSection(&lock_);
        waiting_.push_back(Piece{&group, std::move(piece)});
        ++group.pending;
        ::LeaveCriticalSection(&lock_);
        // One sleeping worker is enough for one piece; waking them all made every piece cost
        // a round of wake-ups and sleeps.
        ::WakeConditionVariable(&work_);
    }

    // Until the group has at most `most` pieces left; meanwhile waiting pieces run here.
    void WaitFor(Group& group, size_t most)
    {
        ::EnterCriticalSection(&lock_);
        while (group.pending > most) {
            if (!waiting_.empty()) {
                RunOne();
            } else {
                ::SleepConditionVariableCS(&ended_, &lock_, INFINITE);
            }
        }
        ::LeaveCriticalSection(&lock_);
    }

private:
    struct Piece {
        Group* group;
        std::function<void()> work;
    };

    Pool()
    {
        ::InitializeCriticalSection(&lock_);
        ::InitializeConditionVariable(&work_);
        ::InitializeConditionVariable(&ended_);
        // A thread that cannot start leaves its share to the waiting callers.
        for (unsigned i = 1; i < WorkerCount(); ++i) {
            try {
                auto thread = std::make_unique<VyFunctionThread>([this] { Work(); });
                thread->Start();
                threads_.push_back(std::move(thread));
            } catch (...) {
                break;
            }
        }
    }

    // With the lock held: takes the first waiting piece, runs it without the lock.
    void RunOne()
    {
        Piece piece = std::move(waiting_.front());
        waiting_.pop_front();
        ::LeaveCriticalSection(&lock_);
        try {
            piece.work();
        } catch (...) {
            // The pieces keep their own failures; nothing may end a worker.
        }
        piece.work = nullptr;
        ::EnterCriticalSection(&lock_);
        --piece.group->pending;
        ::WakeAllConditionVariable(&ended_);
    }

    void Work()
    {
        ::EnterCriticalSection(&lock_);
        for (;;) {
            if (waiting_.empty()) {
                ::SleepConditionVariableCS(&work_, &lock_, INFINITE);
            } else {
                RunOne();
            }
        }
    }

    CRITICAL_SECTION lock_;
    // Workers sleep on work_ until a piece waits; callers sleep on ended_ until a piece ends.
    CONDITION_VARIABLE work_;
    CONDITION_VARIABLE ended_;
    std::deque<Piece> waiting_;
    std::vector<std::unique_ptr<VyFunctionThread>> threads_;
};

} // namespace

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
    Pool& pool = Pool::Get();
    Group group;
    size_t submitted = 1;
    try {
        for (; submitted < slices; ++submitted) {
            pool.Submit(group, [&run, submitted] { run(submitted); });
        }
    } catch (...) {
        // No room for the rest: it runs here.
        for (size_t slice = submitted; slice < slices; ++slice) {
            run(slice);
        }
    }
    run(0);
    pool.WaitFor(group, 0);
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void TouchPages(void* memory, size_t bytes)
{
    auto* const first = static_cast<volatile unsigned char*>(memory);
    ForEachSlice(bytes / 4096, 64, [first](size_t, size_t begin, size_t end) {
        for (size_t page = begin; page < end; ++page) {
            first[page * 4096] = 0;
        }
    });
}

struct JobQueue::State {
    Group group;
    size_t mostWaiting;
    size_t given = 0;
    // Written by the jobs under their own lock, read after the waits.
    CRITICAL_SECTION lock;
    size_t failedNumber = SIZE_MAX;
    std::exception_ptr failure;
};

JobQueue::JobQueue(size_t mostWaiting) : state_(new State)
{
    state_->mostWaiting = mostWaiting != 0 ? mostWaiting : 2 * WorkerCount();
    ::InitializeCriticalSection(&state_->lock);
}

JobQueue::~JobQueue()
{
    Pool::Get().WaitFor(state_->group, 0);
    ::DeleteCriticalSection(&state_->lock);
    delete state_;
}

void JobQueue::Give(std::function<void()> job)
{
    Pool& pool = Pool::Get();
    pool.WaitFor(state_->group, state_->mostWaiting - 1);
    State* const state = state_;
    const size_t number = state->given++;
    pool.Submit(state->group, [state, number, work = std::move(job)] {
        try {
            work();
        } catch (...) {
            ::EnterCriticalSection(&state->lock);
            if (number < state->failedNumber) {
                state->failedNumber = number;
                state->failure = std::current_exception();
            }
            ::LeaveCriticalSection(&state->lock);
        }
    });
}

void JobQueue::Finish()
{
    Pool::Get().WaitFor(state_->group, 0);
    std::exception_ptr failure = state_->failure;
    state_->failure = nullptr;
    state_->failedNumber = SIZE_MAX;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace Parallel
} // namespace Core
} // namespace VELKARO
