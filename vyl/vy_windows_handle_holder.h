// The owning holders that every Windows handle sits in: a shared one for handles kept beyond
// one call, and a scoped single owner for handles that live in one scope or one object.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace VyUtility {

// Copies share the handle and one deleter call, which runs once, when the last copy goes.
// A holder made with owned false keeps a deleter that does nothing. The handle is never checked.
template <class Handle>
class WindowsHandleHolder {
public:
    using Deleter = std::function<void()>;

    WindowsHandleHolder(Deleter deleter, Handle handle, bool owned)
        : handle_(handle), deleter_(std::make_shared<DeleterCall>(owned ? std::move(deleter) : Deleter()))
    {
    }

    Handle GetHandle() const { return handle_; }

    // Hands the handle to a new owner (a menu that a sub-menu is attached to, a window that a
    // menu bar is set on): from now on no copy frees it.
    void ReleaseOwnership() const { deleter_->call = nullptr; }

private:
    struct DeleterCall {
        explicit DeleterCall(Deleter call) : call(std::move(call)) {}
        DeleterCall(const DeleterCall&) = delete;
        DeleterCall& operator=(const DeleterCall&) = delete;
        ~DeleterCall()
        {
            if (call) {
                call();
            }
        }
        Deleter call;
    };

    Handle handle_;
    std::shared_ptr<DeleterCall> deleter_;
};

// The only owner of a handle: the closer runs once, when the holder goes or is reset, unless
// the handle was released. Moves hand the handle on; an empty holder closes nothing.
template <class Handle>
class ScopedHandleHolder {
public:
    using Closer = std::function<void(Handle)>;

    ScopedHandleHolder() = default;
    ScopedHandleHolder(Handle handle, Closer closer) : handle_(handle), closer_(std::move(closer)) {}
    ScopedHandleHolder(ScopedHandleHolder&& other) noexcept
        : handle_(other.handle_), closer_(std::exchange(other.closer_, Closer()))
    {
    }
    ScopedHandleHolder& operator=(ScopedHandleHolder&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = other.handle_;
            closer_ = std::exchange(other.closer_, Closer());
        }
        return *this;
    }
    ScopedHandleHolder(const ScopedHandleHolder&) = delete;
    ScopedHandleHolder& operator=(const ScopedHandleHolder&) = delete;
    ~ScopedHandleHolder() { Reset(); }

    Handle Get() const { return handle_; }

    // Closes the handle now; the holder is empty afterwards.
    void Reset()
    {
        if (Closer closer = std::exchange(closer_, Closer())) {
            closer(handle_);
        }
    }

    // Hands the handle to the caller, who closes it from now on.
    Handle Release()
    {
        closer_ = Closer();
        return handle_;
    }

private:
    Handle handle_ = Handle();
    Closer closer_;
};

} // namespace VyUtility
