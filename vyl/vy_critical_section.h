// A Windows critical section: re-entrant for the thread that holds it.
#pragma once

#include <windows.h>
#include <functional>

class VyCriticalSection {
public:
    VyCriticalSection();
    VyCriticalSection(const VyCriticalSection&) = delete;
    VyCriticalSection& operator=(const VyCriticalSection&) = delete;
    ~VyCriticalSection();

    void Enter();
    void Leave();
    // Runs the function under the lock; the lock is left also when it throws.
    void Execute(std::function<void()> function);

    class ScopedLock {
    public:
        explicit ScopedLock(VyCriticalSection& section) : section_(section) { section_.Enter(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
        ~ScopedLock() { section_.Leave(); }

    private:
        VyCriticalSection& section_;
    };

private:
    CRITICAL_SECTION section_;
};
