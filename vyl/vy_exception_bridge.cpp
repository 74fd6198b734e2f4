#include "vyl/vy_exception_bridge.h"

#include <windows.h>

namespace VyExceptionBridge {

namespace {

thread_local Scope* innermost = nullptr;
// An exception that left a procedure while no scope of ours was open (a loop of the system's).
thread_local std::exception_ptr unscoped;

} // namespace

Scope::Scope(Loop loop, HWND owner)
    : outer_(innermost), loop_(loop), owner_(owner), ownerWasEnabled_(owner && ::IsWindowEnabled(owner)),
      open_(true), loopEnded_(false)
{
    innermost = this;
}

Scope::~Scope()
{
    Leave();
}

void Scope::Leave() noexcept
{
    if (!open_) {
        return;
    }
    open_ = false;
    innermost = outer_;
    if (loopEnded_ && (loop_ == Loop::Dialog || loop_ == Loop::DragDrop)) {
        // The loop reposts the WM_QUIT that ended it; it was ours, not the program's.
        MSG message;
        ::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE | PM_NOYIELD);
    }
    if (loopEnded_ && ownerWasEnabled_ && ::IsWindow(owner_) && !::IsWindowEnabled(owner_)) {
        // Only EndDialog gives the owner back its input; a loop ended by WM_QUIT leaves it disabled.
        ::EnableWindow(owner_, TRUE);
    }
}

void Scope::Close()
{
    Leave();
    std::exception_ptr exception;
    if (pending_) {
        exception = std::move(pending_);
    } else if (unscoped) {
        exception = std::move(unscoped);
    }
    pending_ = nullptr;
    unscoped = nullptr;
    if (exception) {
        std::rethrow_exception(exception);
    }
}

void Keep(std::exception_ptr exception) noexcept
{
    Scope* scope = innermost;
    std::exception_ptr& slot = scope ? scope->pending_ : unscoped;
    if (!slot) {
        slot = std::move(exception);
    }
    if (scope && !scope->loopEnded_) {
        switch (scope->loop_) {
        case Loop::Dialog:
        case Loop::DragDrop:
            scope->loopEnded_ = true;
            ::PostQuitMessage(0);
            break;
        case Loop::Menu:
            scope->loopEnded_ = true;
            ::EndMenu();
            break;
        case Loop::None:
            break;
        }
    }
}

bool IsPending() noexcept
{
    return (innermost && innermost->pending_) || unscoped;
}

} // namespace VyExceptionBridge
