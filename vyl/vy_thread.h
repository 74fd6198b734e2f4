// Worker threads as objects: VyThread runs its virtual Run on a thread of its own,
// VyFunctionThread runs a function object there instead.
#pragma once

#include <windows.h>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

class VyThread {
public:
    VyThread() = default;
    VyThread(const VyThread&) = delete;
    VyThread& operator=(const VyThread&) = delete;
    // Closes the handle; it neither waits for nor stops the thread, so the owner waits first.
    virtual ~VyThread();
    // The thread's body; its result becomes the thread's exit code.
    virtual uint32_t Run() = 0;

    void Start();
    void Wait();
    void Terminate(uint32_t exitCode);
    bool IsFinished();
    uint32_t GetExitCode();
    uint32_t GetId();
    HANDLE GetHandle() const { return handle_; }
    static uint32_t GetCurrentThreadId();

private:
    static DWORD WINAPI ThreadProcedure(LPVOID self);
    void CheckStarted();

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    uint32_t id_ = 0;
};

class VyFunctionThread : public VyThread {
public:
    explicit VyFunctionThread(std::function<uint32_t()> function) : function_(std::move(function)) {}
    explicit VyFunctionThread(std::function<void()> function);
    // Overload resolution would be ambiguous for a lambda; pick by its result type.
    template <class F, class = decltype(std::declval<F&>()())>
    explicit VyFunctionThread(F function) : VyFunctionThread(Wrap(std::move(function))) {}
    uint32_t Run() override;

private:
    template <class F>
    static auto Wrap(F function)
    {
        if constexpr (std::is_void_v<decltype(function())>) {
            return std::function<void()>(std::move(function));
        } else {
            return std::function<uint32_t()>(std::move(function));
        }
    }

    std::function<uint32_t()> function_;
};
