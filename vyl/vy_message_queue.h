// A queue of messages between threads: any thread posts, a receiver waits for the next one.
// The semaphore counts the queued messages, so a waiting receiver sleeps instead of spinning.
#pragma once

#include "vyl/vy_critical_section.h"
#include "vyl/vy_windows_error.h"

#include <windows.h>
#include <cstddef>
#include <deque>
#include <utility>

template <class T>
class VyMessageQueue {
public:
    VyMessageQueue()
    {
        semaphore_ = ::CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr);
        if (!semaphore_) {
            VyUtility::RaiseLastError("::CreateSemaphore", "vyl\\vy_message_queue", 27);
        }
    }
    VyMessageQueue(const VyMessageQueue&) = delete;
    VyMessageQueue& operator=(const VyMessageQueue&) = delete;
    // Queued messages are dropped as values: what they point to is not touched.
    ~VyMessageQueue() { ::CloseHandle(semaphore_); }

    void PostMessage(T message)
    {
        VyCriticalSection::ScopedLock lock(lock_);
        queue_.push_back(std::move(message));
        if (!::ReleaseSemaphore(semaphore_, 1, nullptr)) {
            DWORD error = ::GetLastError();
            queue_.pop_back();
            throw VyWindowsSystemCallException("::ReleaseSemaphore", error, "vyl\\vy_message_queue", 39);
        }
    }

    // Waits until a message is there and takes the oldest one.
    T GetMessage()
    {
        if (::WaitForSingleObject(semaphore_, INFINITE) != WAIT_OBJECT_0) {
            VyUtility::RaiseLastError("::WaitForSingleObject", "vyl\\vy_message_queue", 50);
        }
        return PopFront();
    }

    // Takes the oldest message when one is there, without waiting; false when the queue is empty.
    bool TryGetMessage(T& message)
    {
        if (::WaitForSingleObject(semaphore_, 0) != WAIT_OBJECT_0) {
            return false;
        }
        message = PopFront();
        return true;
    }

    std::size_t GetCount()
    {
        VyCriticalSection::ScopedLock lock(lock_);
        return queue_.size();
    }

private:
    // Called after one count of the semaphore was taken, so the queue holds a message for it.
    T PopFront()
    {
        VyCriticalSection::ScopedLock lock(lock_);
        T message = std::move(queue_.front());
        queue_.pop_front();
        return message;
    }

    std::deque<T> queue_;
    VyCriticalSection lock_;
    HANDLE semaphore_ = nullptr;
};
