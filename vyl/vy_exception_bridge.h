// C++ exceptions cannot unwind through the system's frames, so they cross them here, and only
// here: every procedure that Windows calls runs its body through Enter, which keeps an escaping
// exception for the thread and hands Windows a neutral result; every call into Windows that can
// run our procedures goes through Call (or CallModal for calls that run a modal loop), which
// rethrows that exception once the system call has returned. Handlers themselves never catch.
#pragma once

#include <windows.h>
#include <exception>
#include <type_traits>
#include <utility>

namespace VyExceptionBridge {

// How a modal loop is made to end when a procedure inside it fails.
enum class Loop {
    None,   // an ordinary call: it returns by itself once the procedure has returned
    Dialog, // a dialog manager's loop (dialog boxes, message boxes, sheets, file dialogs): WM_QUIT ends it
    Menu,   // a tracked menu: EndMenu ends it
    DragDrop, // OLE's drag loop (DoDragDrop): WM_QUIT ends it, and it posts the quit again
};

// One call into Windows. Scopes nest on the thread's stack; an exception is kept by the innermost
// scope at the time it escapes a procedure and rethrown by that scope's Close.
class Scope {
public:
    // The owner is the window that a modal loop disables while it runs (null for none).
    explicit Scope(Loop loop, HWND owner = nullptr);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();
    // Leaves the scope; rethrows what a procedure left while the call ran.
    void Close();

private:
    friend void Keep(std::exception_ptr exception) noexcept;
    friend bool IsPending() noexcept;
    void Leave() noexcept;

    Scope* outer_;
    Loop loop_;
    HWND owner_;
    bool ownerWasEnabled_;
    bool open_;
    bool loopEnded_;
    std::exception_ptr pending_;
};

// Stores an exception that escaped a procedure (the first one wins) and ends the modal loop that
// the innermost scope is running, so that the exception travels on without user input.
void Keep(std::exception_ptr exception) noexcept;

// True when an exception waits on this thread, in the innermost scope or outside every scope.
bool IsPending() noexcept;

// The body of a procedure that Windows calls.
template <class Result, class Body>
Result Enter(Result neutral, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        Keep(std::current_exception());
        return neutral;
    }
}

template <class SystemCall>
decltype(auto) CallModal(Loop loop, HWND owner, SystemCall&& call)
{
    Scope scope(loop, owner);
    if constexpr (std::is_void_v<decltype(call())>) {
        std::forward<SystemCall>(call)();
        scope.Close();
    } else {
        auto result = std::forward<SystemCall>(call)();
        scope.Close();
        return result;
    }
}

template <class SystemCall>
decltype(auto) Call(SystemCall&& call)
{
    return CallModal(Loop::None, nullptr, std::forward<SystemCall>(call));
}

} // namespace VyExceptionBridge
