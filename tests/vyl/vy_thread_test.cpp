/*
 * Tests a thread wrapper and a critical section on Windows. A subclass's Run body, or a function
 * given to VyFunctionThread, runs once on a new thread after Start, and Wait blocks until it ends.
 * Its result becomes the exit code, and a void function gives 0. Before Start, every query throws
 * VyInvalidOperationException; a second Start throws as well, and GetExitCode throws while the
 * thread still runs. Gate is a manual-reset event that holds a worker at a known point, so the
 * test can inspect or end it there. The critical-section tests check that the section is left when
 * a function throws, that its owner may re-enter, and that a second thread is kept out.
 */
#include "vy_gtest.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <atomic>
#include <stdexcept>

namespace {

// An event the test sets to let a waiting thread go on.
class Gate {
public:
    // Manual reset with the initial state unset: once Open sets the event it stays set, so every
    // later Pass returns at once; nothing ever resets it.
    Gate() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Gate() { ::CloseHandle(event_); }
    void Open() { ::SetEvent(event_); }
    // Waits with no time limit, so it is only used on worker threads, where the test's own thread
    // is the one that opens the gate.
    void Pass() { ::WaitForSingleObject(event_, INFINITE); }
    // For the test's own thread: a thread that never gets there fails the test, not hangs it.
    bool PassWithin(DWORD milliseconds) { return ::WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

// Records how often and on which thread Run executes; the fields are atomic because they are
// written on the new thread and read on the test's thread.
class CountingThread : public VyThread {
public:
    uint32_t Run() override
    {
        runs++;
        ranOn = VyThread::GetCurrentThreadId();
        return 42;
    }
    std::atomic<int> runs{0};
    std::atomic<uint32_t> ranOn{0};
};

TEST(VyThread, RunsTheBodyOnItsOwnThreadAndKeepsItsResult)
{
    CountingThread thread;
    thread.Start();
    thread.Wait();
    EXPECT_EQ(thread.runs, 1);
    // ranOn was taken inside Run, so equality with GetId shows the body ran on the started thread,
    // and the next check shows that thread is not the test's.
    EXPECT_EQ(thread.ranOn, thread.GetId());
    EXPECT_NE(thread.GetId(), VyThread::GetCurrentThreadId());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.GetExitCode(), 42u);
    EXPECT_NE(thread.GetHandle(), INVALID_HANDLE_VALUE);
}

TEST(VyThread, OperationsBeforeTheStartAreRefused)
{
    CountingThread thread;
    // With no thread created yet, the handle reads INVALID_HANDLE_VALUE and each query below
    // throws; runs staying 0 shows that construction alone does not run the body.
    EXPECT_EQ(thread.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_THROW(thread.Wait(), VyInvalidOperationException);
    EXPECT_THROW(thread.IsFinished(), VyInvalidOperationException);
    EXPECT_THROW(thread.GetExitCode(), VyInvalidOperationException);
    EXPECT_THROW(thread.GetId(), VyInvalidOperationException);
    EXPECT_EQ(thread.runs, 0);
}

TEST(VyThread, StartingTwiceNamesTheThreadClass)
{
    CountingThread thread;
    thread.Start();
    try {
        thread.Start();
        FAIL() << "second start accepted";
    } catch (const VyInvalidOperationException& e) {
        // The exception names the object's dynamic type, CountingThread, not the VyThread base.
        EXPECT_EQ(e.GetCauseClass(), typeid(CountingThread));
    }
    thread.Wait();
    // runs is still 1 after Wait, so the refused second Start launched no second body.
    EXPECT_EQ(thread.runs, 1);
}

TEST(VyFunctionThread, FunctionWithoutResultEndsWithZero)
{
    bool ran = false;
    VyFunctionThread thread([&ran] { ran = true; });
    thread.Start();
    thread.Wait();
    EXPECT_TRUE(ran);
    EXPECT_EQ(thread.GetExitCode(), 0u);
}

TEST(VyFunctionThread, FunctionResultIsTheExitCode)
{
    VyFunctionThread thread([]() -> uint32_t { return 7; });
    thread.Start();
    thread.Wait();
    EXPECT_EQ(thread.GetExitCode(), 7u);
}

TEST(VyFunctionThread, RunningThreadIsNotFinishedAndHasNoExitCodeYet)
{
    Gate gate;
    VyFunctionThread thread([&gate]() -> uint32_t {
        gate.Pass();
        return 3;
    });
    thread.Start();
    // The body is blocked in gate.Pass, so the thread cannot have finished yet, and asking for its
    // exit code throws.
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_THROW(thread.GetExitCode(), VyInvalidOperationException);
    // The gate opens only after the checks above, which keeps the thread running through all of
    // them.
    gate.Open();
    thread.Wait();
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.GetExitCode(), 3u);
}

TEST(VyFunctionThread, TerminatedThreadEndsWithTheGivenCode)
{
    // Ended only once it waits in the test's own code: ended while the new thread still starts
    // up, it can die holding the loader's or the heap's lock, and the next thread that starts
    // in this process then waits for that lock for ever.
    Gate waiting;
    // Never opened, so the body stays in Pass until Terminate ends it.
    Gate never;
    VyFunctionThread thread([&] {
        waiting.Open();
        never.Pass();
    });
    thread.Start();
    // Waits at most 60000 ms for the body to signal that it has reached its own code; ASSERT stops
    // the test instead of terminating a thread that is still starting up.
    ASSERT_TRUE(waiting.PassWithin(60000));
    thread.Terminate(9);
    thread.Wait();
    // The exit code is the 9 passed to Terminate, not a value returned by the body.
    EXPECT_EQ(thread.GetExitCode(), 9u);
}

TEST(VyCriticalSection, ExecuteLeavesTheSectionWhenTheFunctionThrows)
{
    VyCriticalSection section;
    EXPECT_THROW(section.Execute([] { throw std::runtime_error("x"); }), std::runtime_error);
    // Another thread can enter now.
    bool entered = false;
    // If the throw had left the section held by the test's thread, this thread would block inside
    // Execute and Wait would not return.
    VyFunctionThread other([&] { section.Execute([&] { entered = true; }); });
    other.Start();
    other.Wait();
    EXPECT_TRUE(entered);
}

TEST(VyCriticalSection, OwnerMayEnterAgain)
{
    VyCriticalSection section;
    int depth = 0;
    // Three nested entries on one thread, two Executes and a ScopedLock; reaching depth = 3 shows
    // the owner is let in again each time.
    section.Execute([&] {
        section.Execute([&] {
            VyCriticalSection::ScopedLock lock(section);
            depth = 3;
        });
    });
    EXPECT_EQ(depth, 3);
}

TEST(VyCriticalSection, SerialisesThreads)
{
    VyCriticalSection section;
    Gate held;
    Gate release;
    std::atomic<bool> otherInside{false};
    VyFunctionThread holder([&] {
        VyCriticalSection::ScopedLock lock(section);
        held.Open();
        release.Pass();
    });
    holder.Start();
    // Waits until holder owns the section before other starts, so other is sure to find it taken.
    held.Pass();
    VyFunctionThread other([&] { section.Execute([&] { otherInside = true; }); });
    other.Start();
    ::Sleep(50);
    EXPECT_FALSE(otherInside);
    // Releasing the gate lets holder's ScopedLock leave the section, after which other can enter
    // and set the flag.
    release.Open();
    other.Wait();
    holder.Wait();
    EXPECT_TRUE(otherInside);
}

// Plain counting without the lock would lose increments; with it every one arrives.
TEST(VyCriticalSection, KeepsSharedCountsWhole)
{
    VyCriticalSection section;
    long long count = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            VyCriticalSection::ScopedLock lock(section);
            // The volatile read and the separate store turn each increment into a load and a store
            // that two unlocked threads could interleave.
            volatile long long v = count;
            count = v + 1;
        }
    };
    VyFunctionThread a(work);
    VyFunctionThread b(work);
    a.Start();
    b.Start();
    a.Wait();
    b.Wait();
    // Two threads of 20000 locked increments each give 40000.
    EXPECT_EQ(count, 40000);
}

} // namespace
