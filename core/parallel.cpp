#include "core/parallel.h"

#include "vyl/vy_thread.h"

#include <windows.h>

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace VELKARO {
namespace Core {
namespace Parallel {

namespace {

// Waking a sleeping thread takes longer than many pieces run, so a thread that has run out of
// work looks for more this long before it sleeps: loops in quick succession find their threads
// awake, and a caller sees its pieces end without a wake-up.
constexpr double SpinSeconds = 0.0003;

// Whether `ready` holds within the spin time.
template <class Ready>
bool SpinUntil(Ready&& ready)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    const LONGLONG limit = static_cast<LONGLONG>(static_cast<double>(frequency.QuadPart) * SpinSeconds);
    for (unsigned i = 1;; ++i) {
        if (ready()) {
            return true;
        }
        _mm_pause();
        if (i % 64 == 0) {
            LARGE_INTEGER now;
            ::QueryPerformanceCounter(&now);
            if (now.QuadPart - start.QuadPart > limit) {
                return false;
            }
        }
    }
}

// Pieces that belong together: the caller waits until none of them is left.
struct Group {
    // Changed under the pool's lock; read without it only as a hint.
    std::atomic<size_t> pending{0};
};

class Pool;
// The pool once it has been made, for the end of the program.
std::atomic<Pool*> madePool{nullptr};

// The worker threads and the pieces waiting for them. Made once and never destroyed: the
// threads wait for work until the program stops them on its way out.
class Pool {
public:
    static Pool& Get()
    {
        static Pool* const pool = [] {
            Pool* made = new Pool();
            madePool.store(made);
            return made;
        }();
        return *pool;
    }

    // Ends the workers once they have finished the pieces they run and waits for them. Pieces
    // given later wait for their callers, which run their own waiting pieces themselves.
    void Stop()
    {
        ::EnterCriticalSection(&lock_);
        stopping_ = true;
        ::LeaveCriticalSection(&lock_);
        ::WakeAllConditionVariable(&work_);
        for (const std::unique_ptr<VyFunctionThread>& thread : threads_) {
            thread->Wait();
        }
        threads_.clear();
    }

    // A job, after every piece waiting.
    void Submit(Group& group, std::function<void()> piece)
    {
        std::function<void()>* one = &piece;
        Submit(group, one, 1, false);
    }

    // Several pieces under one hold of the lock: a thread that looks for work would otherwise
    // take the lock between them and hold up the rest. The pieces of a loop go before the jobs
    // waiting, in their order: someone waits for them now. Returns how many were queued; the
    // rest found no room.
    size_t Submit(Group& group, std::function<void()>* pieces, size_t count, bool first)
    {
        size_t queued = 0;
        ::EnterCriticalSection(&lock_);
        try {
            for (; queued < count; ++queued) {
                Piece piece{&group, std::move(pieces[queued])};
                if (first) {
                    waiting_.insert(waiting_.begin() + static_cast<std::ptrdiff_t>(queued), std::move(piece));
                } else {
                    waiting_.push_back(std::move(piece));
                }
                ++group.pending;
            }
        } catch (...) {
            if (queued == 0) {
                ::LeaveCriticalSection(&lock_);
                throw;
            }
        }
        waitingCount_.store(waiting_.size(), std::memory_order_relaxed);
        const size_t asleep = std::min(sleeping_, queued);
        ::LeaveCriticalSection(&lock_);
        // One sleeping worker is enough for one piece; waking them all made every piece cost
        // a round of wake-ups and sleeps. Workers that look for work see it without a call.
        for (size_t i = 0; i < asleep; ++i) {
            ::WakeConditionVariable(&work_);
        }
        return queued;
    }

    // Until the group has at most `most` pieces left. Meanwhile the group's own waiting pieces
    // run here; other work would keep the caller from going on when its pieces are done.
    void WaitFor(Group& group, size_t most)
    {
        ::EnterCriticalSection(&lock_);
        while (group.pending > most) {
            const auto own = std::find_if(waiting_.begin(), waiting_.end(),
                                          [&](const Piece& piece) { return piece.group == &group; });
            if (own != waiting_.end()) {
                RunOne(own);
                continue;
            }
            ::LeaveCriticalSection(&lock_);
            const bool seen = SpinUntil([&] { return group.pending.load(std::memory_order_relaxed) <= most; });
            ::EnterCriticalSection(&lock_);
            if (!seen && group.pending > most) {
                ++callersAsleep_;
                ::SleepConditionVariableCS(&ended_, &lock_, INFINITE);
                --callersAsleep_;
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
        // Held for a few instructions at a time: a thread that finds it taken spins rather
        // than sleeps.
        ::InitializeCriticalSectionAndSpinCount(&lock_, 4000);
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

    // With the lock held: takes the waiting piece, runs it without the lock.
    void RunOne(std::deque<Piece>::iterator which)
    {
        Piece piece = std::move(*which);
        waiting_.erase(which);
        waitingCount_.store(waiting_.size(), std::memory_order_relaxed);
        ::LeaveCriticalSection(&lock_);
        try {
            piece.work();
        } catch (...) {
            // The pieces keep their own failures; nothing may end a worker.
        }
        piece.work = nullptr;
        ::EnterCriticalSection(&lock_);
        --piece.group->pending;
        if (callersAsleep_ > 0) {
            ::WakeAllConditionVariable(&ended_);
        }
    }

    void Work()
    {
        ::EnterCriticalSection(&lock_);
        while (!stopping_) {
            if (!waiting_.empty()) {
                RunOne(waiting_.begin());
                continue;
            }
            ::LeaveCriticalSection(&lock_);
            SpinUntil([this] { return waitingCount_.load(std::memory_order_relaxed) > 0 || stopping_.load(); });
            ::EnterCriticalSection(&lock_);
            if (waiting_.empty() && !stopping_) {
                ++sleeping_;
                ::SleepConditionVariableCS(&work_, &lock_, INFINITE);
                --sleeping_;
            }
        }
        ::LeaveCriticalSection(&lock_);
    }

    CRITICAL_SECTION lock_;
    // Workers sleep on work_ until a piece waits; callers sleep on ended_ until a piece ends.
    CONDITION_VARIABLE work_;
    CONDITION_VARIABLE ended_;
    std::deque<Piece> waiting_;
    // waiting_.size(), for the threads that look for work without the lock.
    std::atomic<size_t> waitingCount_{0};
    // Workers asleep on work_ and callers asleep on ended_, under the lock.
    size_t sleeping_ = 0;
    size_t callersAsleep_ = 0;
    // Set once, under the lock, by Stop.
    std::atomic<bool> stopping_{false};
    std::vector<std::unique_ptr<VyFunctionThread>> threads_;
};

} // namespace

void StopWorkers()
{
    if (Pool* pool = madePool.load()) {
        pool->Stop();
    }
}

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
        std::vector<std::function<void()>> pieces;
        pieces.reserve(slices - 1);
        for (size_t slice = 1; slice < slices; ++slice) {
            pieces.emplace_back([&run, slice] { run(slice); });
        }
        submitted += pool.Submit(group, pieces.data(), pieces.size(), true);
    } catch (...) {
    }
    // What found no room runs here.
    for (size_t slice = submitted; slice < slices; ++slice) {
        run(slice);
    }
    run(0);
    pool.WaitFor(group, 0);
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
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
