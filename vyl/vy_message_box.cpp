#include "vyl/vy_message_box.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_handle_map.h"
#include "vyl/vy_window.h"

namespace {

// Each thread touches only its own entries, but the maps are shared: the lock keeps them whole.
VyLockedMap<DWORD, VyMessageBox*>& BoxesByThread()
{
    static auto* map = new VyLockedMap<DWORD, VyMessageBox*>();
    return *map;
}

VyLockedMap<DWORD, WNDPROC>& PreviousProceduresByThread()
{
    static auto* map = new VyLockedMap<DWORD, WNDPROC>();
    return *map;
}

} // namespace

VyMessageBox::VyMessageBox(int buttonType, std::string text, std::string caption, int icon)
    : buttonType_(buttonType), text_(std::move(text)), caption_(std::move(caption)), icon_(icon), extraFlags_(0),
      hook_(nullptr), owner_(nullptr)
{
}

int VyMessageBox::Show() const
{
    return VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Dialog, nullptr, [&] {
        return ::MessageBoxA(nullptr, text_.c_str(), caption_.c_str(), GetFlags());
    });
}

int VyMessageBox::ShowFor(const VyWindow& owner)
{
    DWORD thread = ::GetCurrentThreadId();
    owner_ = &owner;
    BoxesByThread().Assign(thread, this);
    hook_ = ::SetWindowsHookExA(WH_CALLWNDPROCRET, &VyMessageBox::CallWndProcRetHook, ::GetModuleHandleA(nullptr),
                                thread);
    struct Unhook {
        // A box that failed before its window existed would leave the hook behind, and the next
        // window of the thread would be taken for this box.
        ~Unhook()
        {
            if (box.hook_) {
                ::UnhookWindowsHookEx(box.hook_);
                box.hook_ = nullptr;
            }
        }
        VyMessageBox& box;
    } unhook{*this};
    return VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Dialog, owner.GetHandle(), [&] {
        return ::MessageBoxA(owner.GetHandle(), text_.c_str(), caption_.c_str(), GetFlags());
    });
}

LRESULT CALLBACK VyMessageBox::CallWndProcRetHook(int code, WPARAM wParam, LPARAM lParam)
{
    VyMessageBox* box = BoxesByThread().Find(::GetCurrentThreadId());
    HHOOK hook = box ? box->hook_ : nullptr;
    VyExceptionBridge::Enter<int>(0, [&] {
        const auto* processed = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (box && box->hook_ && code == HC_ACTION && processed->message == WM_NCCREATE) {
            // The first window the box's thread creates is the box itself.
            ::UnhookWindowsHookEx(box->hook_);
            box->hook_ = nullptr;
            hook = nullptr;
            PreviousProceduresByThread().Assign(
                ::GetCurrentThreadId(), reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(processed->hwnd, GWLP_WNDPROC)));
            ::SetWindowLongPtrA(processed->hwnd, GWLP_WNDPROC,
                                reinterpret_cast<LONG_PTR>(&VyMessageBox::CenteringWindowProcedure));
        }
        return 0;
    });
    return ::CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT CALLBACK VyMessageBox::CenteringWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = PreviousProceduresByThread().Find(::GetCurrentThreadId());
    LRESULT result = ::CallWindowProcA(previous, handle, message, wParam, lParam);
    if (message != WM_INITDIALOG) {
        return result;
    }
    // Windows has laid the box out and placed it: now it goes over its owner.
    ::SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    VyMessageBox* box = BoxesByThread().Find(::GetCurrentThreadId());
    try {
        VyExtraordinarilyWindow window(handle, const_cast<VyWindow*>(box ? box->owner_ : nullptr));
        window.MoveToCenterOfParent();
    } catch (...) {
        // The box still appears, where Windows put it.
        ::OutputDebugStringA("VyMessageBox: the box could not be centred on its owner\n");
    }
    return result;
}
