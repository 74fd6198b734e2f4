// The owning holder that every Windows handle kept beyond one call sits in.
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

} // namespace VyUtility
