/*
 * Wraps Win32 windows in objects. A process-wide registry maps each HWND to its VyWindow, and
 * WindowProcedure looks the object up and runs its handler for the message. It walks up the
 * parents on PassToParent, then falls back to a subclassed window's previous procedure and finally
 * to DefWindowProcA. Create builds the window from a CreateParameter, sends the default font,
 * registers the object and then lets CreatedInternal veto it; unregistering removes an entry only
 * while it still points at that object. Before any handler runs, registered top-level windows
 * restack their visible owned windows above themselves after Z-order changes and, by a short
 * timer, after activation.
 */
#include "vyl/vy_window.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_font.h"
#include "vyl/vy_handle_map.h"
#include "vyl/vy_icon.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_windows_error.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <vector>

using VyExceptionBridge::Call;

namespace {

VyLockedMap<HWND, VyWindow*>& Registry()
{
    // Never destroyed: window objects with static lifetime unregister at exit.
    static auto* registry = new VyLockedMap<HWND, VyWindow*>();
    return *registry;
}

[[noreturn]] void Raise(const char* apiName, uint32_t line)
{
    VyUtility::RaiseLastError(apiName, "vy_window", line);
}

// Each helper raises instead of returning on a failed call, so callers use the result directly.
RECT WindowRectangle(HWND handle)
{
    RECT rectangle{};
    if (!::GetWindowRect(handle, &rectangle)) {
        Raise("::GetWindowRect", 472);
    }
    return rectangle;
}

RECT ClientRectangle(HWND handle)
{
    RECT rectangle{};
    if (!::GetClientRect(handle, &rectangle)) {
        Raise("::GetClientRect", 522);
    }
    return rectangle;
}

POINT ScreenToClientOf(HWND handle, POINT point)
{
    if (!::ScreenToClient(handle, &point)) {
        Raise("::ScreenToClient", 571);
    }
    return point;
}

} // namespace

// ---- creation parameters ----

VyWindow::CreateParameter::CreateParameter()
    : parent(nullptr), id(0), instance(::GetModuleHandleA(nullptr)), param(nullptr), child(true), group(false)
{
}

// Delegates with id 0; the instance comes from the parent when there is one, else from the module.
VyWindow::CreateParameter::CreateParameter(VyWindow* parent) : CreateParameter(parent, 0)
{
}

// child defaults to true, but Create adds WS_CHILD only when a parent is set as well.
VyWindow::CreateParameter::CreateParameter(VyWindow* parent, int32_t id)
    : parent(parent), id(id), instance(parent ? parent->GetInstance() : ::GetModuleHandleA(nullptr)), param(nullptr),
      child(true), group(false)
{
}

// Each With function changes one field of a copy and leaves this one untouched, so calls chain on
// a shared value, as in CreateParameter(parent).WithId(5).WithGroup(true).
VyWindow::CreateParameter VyWindow::CreateParameter::WithParent(VyWindow* value) const
{
    CreateParameter copy = *this;
    copy.parent = value;
    return copy;
}

VyWindow::CreateParameter VyWindow::CreateParameter::WithId(int32_t value) const
{
    CreateParameter copy = *this;
    copy.id = value;
    return copy;
}

VyWindow::CreateParameter VyWindow::CreateParameter::WithInstance(HINSTANCE value) const
{
    CreateParameter copy = *this;
    copy.instance = value;
    return copy;
}

VyWindow::CreateParameter VyWindow::CreateParameter::WithParam(void* value) const
{
    CreateParameter copy = *this;
    copy.param = value;
    return copy;
}

VyWindow::CreateParameter VyWindow::CreateParameter::WithChild(bool value) const
{
    CreateParameter copy = *this;
    copy.child = value;
    return copy;
}

VyWindow::CreateParameter VyWindow::CreateParameter::WithGroup(bool value) const
{
    CreateParameter copy = *this;
    copy.group = value;
    return copy;
}

// ---- show commands ----

VyWindow::ShowCommandTable::ShowCommandTable()
{
    // Each pair fills both maps; emplace keeps the first entry for a key, so a repeated value or
    // name would be ignored.
    static const std::pair<int, const char*> commands[] = {
        {SW_HIDE, "HIDE"},
        {SW_SHOWNORMAL, "SHOW_RESTORED"},
        {SW_SHOWMINIMIZED, "SHOW_MINIMIZED"},
        {SW_SHOWMAXIMIZED, "MAXIMIZE"},
        {SW_SHOWNOACTIVATE, "SHOW_RESTORED_NO_ACTIVATE"},
        {SW_SHOW, "SHOW"},
        {SW_MINIMIZE, "MINIMIZE"},
        {SW_SHOWMINNOACTIVE, "SHOW_MINIMIZED_NO_ACTIVE"},
        {SW_SHOWNA, "SHOW_NO_ACTIVE"},
        {SW_RESTORE, "RESTORE"},
        {SW_SHOWDEFAULT, "SHOW_DEFAULT"},
        {SW_FORCEMINIMIZE, "FORCE_MINIMIZE"},
    };
    for (const auto& command : commands) {
        valueToName_.emplace(command.first, command.second);
        nameToValue_.emplace(command.second, command.first);
    }
}

std::string VyWindow::ShowCommandTable::GetName(int value) const
{
    auto found = valueToName_.find(value);
    // Unknown values give the empty string.
    return found == valueToName_.end() ? std::string() : found->second;
}

int VyWindow::ShowCommandTable::GetValue(const std::string& name) const
{
    auto found = nameToValue_.find(name);
    // Unknown names give -1, which is no value in the table.
    return found == nameToValue_.end() ? -1 : found->second;
}

const VyWindow::ShowCommandTable& VyWindow::GetShowCommandTable()
{
    // Built once, on first use, as a function-local static.
    static const ShowCommandTable table;
    return table;
}

// ---- objects, registry and dispatch ----

VyWindow::VyWindow() : parent_(nullptr), handle_(nullptr), id_(0), instance_(nullptr), previousProcedure_(nullptr)
{
}

// Only a window that still has a handle is unregistered, and an entry that now points at another
// object stays.
VyWindow::~VyWindow()
{
    if (handle_) {
        UnregisterObject(handle_, this);
    }
}

// Returning false makes Create destroy the new window and clear the handle again.
bool VyWindow::CreatedInternal()
{
    return true;
}

void VyWindow::Create(const CreateParameter& parameter)
{
    parent_ = parameter.parent;
    instance_ = parameter.instance;
    id_ = parameter.id;
    // The creation styles, to which the parameter may add WS_GROUP and WS_CHILD.
    DWORD style = GetStyle();
    if (parameter.group) {
        style |= WS_GROUP;
    }
    if (parameter.parent && parameter.child) {
        style |= WS_CHILD;
    }
    HWND parentHandle = parameter.parent ? parameter.parent->GetHandle() : nullptr;
    HWND handle = Call([&] {
        // The id travels in the menu argument, where Win32 takes a child window's identifier;
        // position and size are left to the system.
        return ::CreateWindowExA(GetExtendedStyle(), GetClassName(), nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, parentHandle,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(parameter.id)), parameter.instance,
                                 parameter.param);
    });
    if (!handle) {
        Raise("::CreateWindowEx", 342);
    }
    // handle_ is set before CreatedInternal runs, so it can work on the new window.
    handle_ = handle;
    Call([&] {
        return ::SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(VyFont::GetDefaultFont().GetHandle()), TRUE);
    });
    // If the class uses WindowProcedure, every message before this registration, including the
    // creation messages and the WM_SETFONT above, found no object and went to DefWindowProcA.
    RegisterObject(handle, this);
    if (!CreatedInternal()) {
        // The handlers still see the messages of the destruction.
        Call([&] { return ::DestroyWindow(handle); });
        UnregisterObject(handle, this);
        handle_ = nullptr;
    }
}

void VyWindow::CreateTopLevel()
{
    Create(CreateParameter());
}

void VyWindow::CreateWith(const CreateParameter& parameter)
{
    Create(parameter);
}

void VyWindow::RegisterSingleHandler(UINT message, Handler handler, bool chain)
{
    // Handlers are held by shared pointers so a chain keeps the replaced handler alive and
    // Dispatch can hold one while it runs.
    auto newer = std::make_shared<const Handler>(std::move(handler));
    auto found = handlers_.find(message);
    if (found == handlers_.end()) {
        handlers_.emplace(message, std::move(newer));
        return;
    }
    if (!chain) {
        found->second = std::move(newer);
        return;
    }
    // With chain, the newer handler runs first and the older one only when the newer answers
    // NotHandled: registering A and then B runs B, then A.
    std::shared_ptr<const Handler> older = found->second;
    found->second = std::make_shared<const Handler>([newer, older](WPARAM wParam, LPARAM lParam) {
        WMResult result = (*newer)(wParam, lParam);
        if (result.kind != WMResult::Kind::NotHandled) {
            return result;
        }
        if (older && *older) {
            return (*older)(wParam, lParam);
        }
        return WMResult::NotHandled();
    });
}

void VyWindow::UnregisterSingleHandler(UINT message)
{
    // Erasing drops the whole chain for the message.
    handlers_.erase(message);
}

VyWindow::Handler VyWindow::GetSingleHandler(UINT message) const
{
    auto found = handlers_.find(message);
    // An empty Handler stands for no handler; for a chained message the combined handler is
    // returned.
    return found == handlers_.end() || !found->second ? Handler() : *found->second;
}

VyWindow::WMResult VyWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = handlers_.find(message);
    // A result other than NotHandled, PassToParent included, ends dispatch here, so the previous
    // procedure never sees it.
    if (found != handlers_.end() && found->second && *found->second) {
        // Held by a copy of the pointer: a handler may replace or remove itself while it runs.
        std::shared_ptr<const Handler> handler = found->second;
        WMResult result = (*handler)(wParam, lParam);
        if (result.kind != WMResult::Kind::NotHandled) {
            return result;
        }
    }
    // For a subclassed window, whatever the handlers leave goes to the saved procedure, whose
    // answer always counts as Handled.
    if (previousProcedure_) {
        WNDPROC previous = previousProcedure_;
        HWND handle = handle_;
        return WMResult::Handled(Call([&] { return ::CallWindowProcA(previous, handle, message, wParam, lParam); }));
    }
    return WMResult::NotHandled();
}

namespace {

// A click on an owner (and the answer to a box above it) can bring the owner over its owned
// windows with no message to anyone: the display's stacking is taken over afterwards. The
// owner looks again once the click has been dealt with.
const UINT_PTR KeepOwnedWindowsAboveTimer = 0x5679;
const UINT KeepOwnedWindowsAboveDelay = 100;

struct OwnedWindowSearch {
    HWND owner;
    bool ownerPassed;
    // Top-down.
    std::vector<HWND> below;
};

// Every window seen after the owner in the top-down enumeration lies below it; only visible
// windows it owns are kept.
BOOL CALLBACK CollectOwnedWindowsBelow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<OwnedWindowSearch*>(data);
    if (window == search->owner) {
        search->ownerPassed = true;
    } else if (search->ownerPassed && ::GetWindow(window, GW_OWNER) == search->owner && ::IsWindowVisible(window)) {
        search->below.push_back(window);
    }
    // TRUE keeps the enumeration going over all windows.
    return TRUE;
}

// An owned window stays above its owner, as on Windows; under Wine the script output window
// and the dialogs fell behind their owner when it came to the front.
void KeepOwnedWindowsAbove(HWND owner)
{
    // Child windows and topmost owners are left alone.
    if ((::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) || (::GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
        return;
    }
    OwnedWindowSearch search{owner, false, {}};
    ::EnumWindows(&CollectOwnedWindowsBelow, reinterpret_cast<LPARAM>(&search));
    // Inserting after the window directly above the owner puts the first owned window between that
    // window and the owner; with the owner at the top, HWND_TOP does the same.
    HWND after = ::GetWindow(owner, GW_HWNDPREV);
    if (!after) {
        after = HWND_TOP;
    }
    // In their own order, right above the owner.
    for (HWND window : search.below) {
        // SWP_NOOWNERZORDER moves only the owned window, not its owner.
        UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        // A window of another thread moves on its own thread, which may be waiting for this one.
        if (::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId()) {
            flags |= SWP_ASYNCWINDOWPOS;
        }
        ::SetWindowPos(window, after, 0, 0, 0, 0, flags);
        // Each next window goes right below the one just placed, so the collected order survives
        // and all end up above the owner.
        after = window;
    }
}

// Answers the messages of the owner's stacking; true when the message was the library's own.
bool KeepOwnedWindowsAboveOn(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WINDOWPOSCHANGED:
        // Only a change of stacking, seen as SWP_NOZORDER being absent, restacks; returning false
        // still lets the handlers see the message.
        if (!(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER)) {
            KeepOwnedWindowsAbove(handle);
        }
        return false;
    case WM_ACTIVATE:
        // Activation of a top-level window starts the delayed check; a repeated activation
        // restarts the same timer id.
        if (LOWORD(wParam) != WA_INACTIVE && !(::GetWindowLongA(handle, GWL_STYLE) & WS_CHILD)) {
            ::SetTimer(handle, KeepOwnedWindowsAboveTimer, KeepOwnedWindowsAboveDelay, nullptr);
        }
        return false;
    case WM_TIMER:
        if (wParam != KeepOwnedWindowsAboveTimer) {
            return false;
        }
        ::KillTimer(handle, KeepOwnedWindowsAboveTimer);
        KeepOwnedWindowsAbove(handle);
        return true;
    default:
        return false;
    }
}

} // namespace

VyWindow::WMResult VyWindow::DispatchByHandle(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handles not registered give NotHandled, which WindowProcedure hands to DefWindowProcA.
    VyWindow* object = FindObject(handle);
    if (!object) {
        return WMResult::NotHandled();
    }
    // Only the library's own timer message stops here, with result 0; everything else also reaches
    // the object's handlers.
    if (KeepOwnedWindowsAboveOn(handle, message, wParam, lParam)) {
        return WMResult::Handled(0);
    }
    WMResult result = object->Dispatch(message, wParam, lParam);
    // Each PassToParent hands the same message and parameters to the next parent up; running out
    // of parents gives NotHandled.
    while (result.kind == WMResult::Kind::PassToParent) {
        object = object->GetParent();
        if (!object) {
            return WMResult::NotHandled();
        }
        result = object->Dispatch(message, wParam, lParam);
    }
    return result;
}

LRESULT CALLBACK VyWindow::WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    return VyExceptionBridge::Enter<LRESULT>(0, [&] {
        WMResult result = DispatchByHandle(handle, message, wParam, lParam);
        // DispatchByHandle never returns PassToParent, so anything but Handled goes to
        // DefWindowProcA.
        if (result.kind == WMResult::Kind::Handled) {
            return result.value;
        }
        return ::DefWindowProcA(handle, message, wParam, lParam);
    });
}

void VyWindow::Subclass()
{
    // The old procedure must be read before it is replaced, since Dispatch forwards unhandled
    // messages to it.
    previousProcedure_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(GWLP_WNDPROC));
    SetWindowLongPtrA(GWLP_WNDPROC, reinterpret_cast<int64_t>(&VyWindow::WindowProcedure));
    // The registration lets WindowProcedure find this object for the handle.
    RegisterObject(handle_, this);
}

void VyWindow::RegisterWindowClass(const WNDCLASSA& windowClass)
{
    // RegisterClassA returns zero on failure, which includes a class name already registered.
    if (!::RegisterClassA(&windowClass)) {
        Raise("::RegisterClass", 196);
    }
}

void VyWindow::InitializeCommonControls()
{
    ::InitCommonControls();
    ::CoInitialize(nullptr);
}

VyWindow* VyWindow::FindObject(HWND handle)
{
    return Registry().Find(handle);
}

void VyWindow::RegisterObject(HWND handle, VyWindow* object)
{
    Registry().Insert(handle, object);
}

void VyWindow::UnregisterObject(HWND handle, const VyWindow* object)
{
    // Erasing only while the entry holds this object keeps a later object registered for a reused
    // handle; const_cast matches the stored pointer type.
    Registry().EraseIfValue(handle, const_cast<VyWindow*>(object));
}

VyExtraordinarilyWindow& VyWindow::GetDesktop()
{
    // Both wrappers are function-local statics built on first use; the null owner wraps a null
    // handle.
    static VyExtraordinarilyWindow desktop(::GetDesktopWindow());
    return desktop;
}

VyExtraordinarilyWindow& VyWindow::GetNullOwner()
{
    static VyExtraordinarilyWindow nullOwner(nullptr);
    return nullOwner;
}

// ---- messages and long pointers ----

LRESULT VyWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // SendMessageA returns after the target's procedure has run, with its result; Close uses it
    // the same way for WM_CLOSE.
    return Call([&] { return ::SendMessageA(handle_, message, wParam, lParam); });
}

void VyWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!::PostMessageA(handle_, message, wParam, lParam)) {
        Raise("::PostMessage", 372);
    }
}

LRESULT VyWindow::Close() const
{
    return SendMessage(WM_CLOSE, 0, 0);
}

int64_t VyWindow::GetWindowLongPtrA(int index) const
{
    // A stored zero is a valid value, so failure is told by the last error instead.
    LONG_PTR value = 0;
    VyUtility::CallCheckingLastError([&] { value = ::GetWindowLongPtrA(handle_, index); },
                                     [] { Raise("::GetWindowLongPtr", 386); });
    return value;
}

void VyWindow::SetWindowLongPtrA(int index, int64_t value) const
{
    // The window's own procedure may leave an error code behind while it handles the change
    // (a list view switching its view does); only a zero previous value can mean failure.
    LONG_PTR previous = 0;
    VyUtility::CallCheckingLastError([&] { previous = Call([&] { return ::SetWindowLongPtrA(handle_, index, value); }); },
                                     [&] {
                                         if (previous == 0) {
                                             Raise("::SetWindowLongPtr", 399);
                                         }
                                     });
}

uint64_t VyWindow::GetClassLongPtrA(int index) const
{
    ULONG_PTR value = 0;
    VyUtility::CallCheckingLastError([&] { value = ::GetClassLongPtrA(handle_, index); },
                                     [] { Raise("::GetClassLongPtr", 413); });
    return value;
}

void VyWindow::SetClassLongPtrA(int index, int64_t value) const
{
    // The previous value returned may be zero, so only the last error marks failure.
    VyUtility::CallCheckingLastError([&] { ::SetClassLongPtrA(handle_, index, value); },
                                     [] { Raise("::SetClassLongPtr", 426); });
}

// ---- geometry ----

RECT VyWindow::GetRectangle() const
{
    return WindowRectangle(handle_);
}

POINT VyWindow::GetPosition() const
{
    RECT rectangle = WindowRectangle(handle_);
    return {rectangle.left, rectangle.top};
}

int VyWindow::GetWidth() const
{
    RECT rectangle = WindowRectangle(handle_);
    return rectangle.right - rectangle.left;
}

int VyWindow::GetHeight() const
{
    RECT rectangle = WindowRectangle(handle_);
    return rectangle.bottom - rectangle.top;
}

POINT VyWindow::GetPositionInParent() const
{
    return ScreenToClientOf(parent_ ? parent_->GetHandle() : nullptr, GetPosition());
}

int VyWindow::GetClientWidth() const
{
    // GetClientRect puts the client origin at 0,0, so right and bottom are the width and height.
    return ClientRectangle(handle_).right;
}

int VyWindow::GetClientHeight() const
{
    return ClientRectangle(handle_).bottom;
}

std::pair<int, int> VyWindow::GetClientSize() const
{
    RECT rectangle = ClientRectangle(handle_);
    return {rectangle.right, rectangle.bottom};
}

POINT VyWindow::GetClientOffset() const
{
    // The window's top-left corner in client coordinates is minus the offset: a window at screen
    // 100,100 with its client area at 108,131 gives -8,-31 here and 8,31 as the result.
    POINT corner = ScreenToClientOf(handle_, GetPosition());
    return {-corner.x, -corner.y};
}

void VyWindow::SetClientSize(int width, int height, bool hasMenu) const
{
    // The class's creation styles, not the window's current ones.
    RECT rectangle{50, 50, 50 + width, 50 + height};
    // AdjustWindowRectEx grows the rectangle by frame and menu, so the differences give the whole
    // window size and the starting corner drops out; an 8-pixel border each side turns width 200
    // into 216.
    if (!::AdjustWindowRectEx(&rectangle, GetStyle(), hasMenu, GetExtendedStyle())) {
        Raise("::AdjustWindowRect", 532);
    }
    RECT current = WindowRectangle(handle_);
    // The window keeps its current top-left corner.
    MoveTo(current.left, current.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, true);
}

void VyWindow::MoveTo(int x, int y, int width, int height, bool repaint) const
{
    BOOL moved = Call([&] { return ::MoveWindow(handle_, x, y, width, height, repaint); });
    if (!moved) {
        Raise("::MoveWindow", 733);
    }
}

void VyWindow::SetPosition(int x, int y) const
{
    RECT current = WindowRectangle(handle_);
    MoveTo(x, y, current.right - current.left, current.bottom - current.top, true);
}

void VyWindow::SetSize(int width, int height) const
{
    RECT current = WindowRectangle(handle_);
    MoveTo(current.left, current.top, width, height, true);
}

void VyWindow::SetPositionSize(int x, int y, int width, int height, bool repaint) const
{
    MoveTo(x, y, width, height, repaint);
}

void VyWindow::SetRectangle(const RECT& rectangle) const
{
    MoveTo(rectangle.left, rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, true);
}

void VyWindow::MoveToCenterOf(const VyWindow& other) const
{
    RECT around = other.GetRectangle();
    RECT own = GetRectangle();
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    RECT desktop = GetDesktop().GetRectangle();
    // Only the desktop's right and bottom edges count: a window larger than the desktop keeps
    // a negative coordinate.
    int x = (around.left + around.right) / 2 - width / 2;
    if (x < 0) {
        x = 0;
    } else if (x + width > desktop.right) {
        x = desktop.right - width;
    }
    int y = (around.top + around.bottom) / 2 - height / 2;
    if (y < 0) {
        y = 0;
    } else if (y + height > desktop.bottom) {
        y = desktop.bottom - height;
    }
    own = GetRectangle();
    MoveTo(x, y, own.right - own.left, own.bottom - own.top, true);
}

void VyWindow::MoveToCenterOfParent() const
{
    // Without a parent nothing moves.
    if (parent_) {
        MoveToCenterOf(*parent_);
    }
}

WINDOWPLACEMENT& VyWindow::GetWindowPlacement(WINDOWPLACEMENT& placement) const
{
    placement.length = 44;
    if (!::GetWindowPlacement(handle_, &placement)) {
        Raise("::GetWindowPlacement", 551);
    }
    return placement;
}

void VyWindow::SetWindowPlacement(WINDOWPLACEMENT& placement) const
{
    placement.length = 44;
    BOOL placed = Call([&] { return ::SetWindowPlacement(handle_, &placement); });
    if (!placed) {
        Raise("::SetWindowPlacement", 561);
    }
}

POINT VyWindow::ScreenToClient(POINT point) const
{
    return ScreenToClientOf(handle_, point);
}

POINT VyWindow::ClientToScreen(POINT point) const
{
    if (!::ClientToScreen(handle_, &point)) {
        Raise("::ClientToScreen", 581);
    }
    return point;
}

// ---- showing, state and order ----

bool VyWindow::Show() const
{
    return ShowWithCommand(SW_SHOW);
}

bool VyWindow::Hide() const
{
    return ShowWithCommand(SW_HIDE);
}

bool VyWindow::Minimize() const
{
    return ShowWithCommand(SW_MINIMIZE);
}

bool VyWindow::Maximize() const
{
    return ShowWithCommand(SW_SHOWMAXIMIZED);
}

bool VyWindow::Restore() const
{
    return ShowWithCommand(SW_RESTORE);
}

bool VyWindow::ShowWithCommand(int command) const
{
    // ShowWindow returns whether the window was visible before, not success, so nothing is raised.
    return Call([&] { return ::ShowWindow(handle_, command); }) != FALSE;
}

bool VyWindow::IsIconic() const
{
    return ::IsIconic(handle_) != FALSE;
}

bool VyWindow::IsZoomed() const
{
    return ::IsZoomed(handle_) != FALSE;
}

bool VyWindow::IsVisible() const
{
    return ::IsWindowVisible(handle_) != FALSE;
}

bool VyWindow::IsEnabled() const
{
    return ::IsWindowEnabled(handle_) != FALSE;
}

void VyWindow::SetEnabled(bool enabled) const
{
    Call([&] { return ::EnableWindow(handle_, enabled); });
}

void VyWindow::SetActive() const
{
    Call([&] { return ::SetActiveWindow(handle_); });
}

void VyWindow::SetFocus() const
{
    Call([&] { return ::SetFocus(handle_); });
}

void VyWindow::SetForeground() const
{
    Call([&] { return ::SetForegroundWindow(handle_); });
}

void VyWindow::PlaceInZOrder(HWND insertAfter, uint32_t line) const
{
    // line goes into the raised error; SWP_NOMOVE and SWP_NOSIZE leave only the stacking to
    // change.
    BOOL placed = Call([&] { return ::SetWindowPos(handle_, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
    if (!placed) {
        Raise("::SetWindowPos", line);
    }
}

void VyWindow::BringToTop() const
{
    PlaceInZOrder(HWND_TOP, 793);
}

void VyWindow::SendToBottom() const
{
    PlaceInZOrder(HWND_BOTTOM, 793);
}

void VyWindow::PlaceBehind(const VyWindow& other) const
{
    PlaceInZOrder(other.GetHandle(), 793);
}

void VyWindow::SetTopMost(bool topMost) const
{
    // HWND_TOPMOST and HWND_NOTOPMOST move the window into or out of the topmost band.
    PlaceInZOrder(topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 801);
}

void VyWindow::ApplyStyle(DWORD style) const
{
    // A new style reaches the frame only after SetWindowPos with SWP_FRAMECHANGED, done below once
    // the window is shown.
    SetWindowLongPtrA(GWL_STYLE, style);
    ShowWithCommand(SW_SHOW);
    BOOL placed = Call([&] {
        return ::SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                              SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                                  SWP_NOOWNERZORDER);
    });
    if (!placed) {
        Raise("::SetWindowPos", 437);
    }
}

void VyWindow::SetFont(const VyFont& font) const
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetHandle()), TRUE);
}

void VyWindow::SetIcon(const VyIcon& icon) const
{
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.GetHandle()));
}

void VyWindow::SetSmallIcon(const VyIcon& icon) const
{
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.GetHandle()));
}

void VyWindow::DragAcceptFiles(bool accept) const
{
    ::DragAcceptFiles(handle_, accept);
}

// ---- painting, text, mouse ----

void VyWindow::Update() const
{
    BOOL updated = Call([&] { return ::UpdateWindow(handle_); });
    if (!updated) {
        Raise("::UpdateWindow", 876);
    }
}

void VyWindow::Invalidate() const
{
    ::InvalidateRect(handle_, nullptr, TRUE);
}

void VyWindow::DisableRedraw() const
{
    SendMessage(WM_SETREDRAW, FALSE, 0);
}

void VyWindow::EnableRedraw() const
{
    SendMessage(WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint by itself, so the whole window is invalidated.
    Invalidate();
}

void VyWindow::StopRedraw(const std::function<void()>& function) const
{
    DisableRedraw();
    try {
        function();
    } catch (...) {
        // Redraw is turned back on on every way out, then the exception goes on.
        EnableRedraw();
        throw;
    }
    EnableRedraw();
}

VyReleasableDeviceContext VyWindow::GetDeviceContext() const
{
    HDC context = ::GetDC(handle_);
    if (!context) {
        Raise("::GetDC", 592);
    }
    return VyReleasableDeviceContext(context, handle_, true);
}

int VyWindow::GetTextLength() const
{
    return Call([&] { return ::GetWindowTextLengthA(handle_); });
}

std::string VyWindow::GetText() const
{
    int length = GetTextLength();
    if (length == 0) {
        return std::string();
    }
    // Two spare bytes hold the terminator; GetWindowTextA writes at most count minus one
    // characters.
    std::string buffer(static_cast<size_t>(length) + 2, '\0');
    int copied = Call([&] { return ::GetWindowTextA(handle_, &buffer[0], length + 2); });
    if (copied == 0) {
        Raise("::GetWindowText", 925);
    }
    // The length reported can exceed the text copied, so the string is cut at the first null.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

void VyWindow::SetText(const std::string& text) const
{
    BOOL set = Call([&] { return ::SetWindowTextA(handle_, text.c_str()); });
    if (!set) {
        Raise("::SetWindowText", 934);
    }
}

void VyWindow::SetCapture() const
{
    // SetCapture returns the previous capture window, which may be null, so the last error tells
    // failure.
    VyUtility::CallCheckingLastError([&] { Call([&] { return ::SetCapture(handle_); }); },
                                     [] { Raise("::SetCapture", 841); });
}

bool VyWindow::IsCapturing() const
{
    HWND capture = nullptr;
    // A null result means no window has the capture and is not an error by itself.
    VyUtility::CallCheckingLastError([&] { capture = ::GetCapture(); }, [] { Raise("::GetCapture", 854); });
    return capture == handle_;
}

void VyWindow::ReleaseCapture()
{
    VyUtility::CallCheckingLastError([] { Call([] { return ::ReleaseCapture(); }); },
                                     [] { Raise("::ReleaseCapture", 867); });
}

POINT VyWindow::GetCursorPosition()
{
    POINT point{};
    if (!::GetCursorPos(&point)) {
        Raise("::GetCursorPos", 157);
    }
    return point;
}

void VyWindow::SetCursorPosition(POINT point)
{
    if (!::SetCursorPos(point.x, point.y)) {
        Raise("::SetCursorPos", 167);
    }
}

// ---- windows the library did not create ----

VyExtraordinarilyWindow::VyExtraordinarilyWindow(HWND handle) : VyExtraordinarilyWindow(handle, nullptr)
{
}

VyExtraordinarilyWindow::VyExtraordinarilyWindow(HWND handle, VyWindow* parent)
{
    SetHandle(handle);
    SetParent(parent);
}
