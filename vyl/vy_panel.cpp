/*
 * Runs the library's VYPANEL window class, registering it at most once per process. When a panel's
 * window is created it installs single handlers for WM_COMMAND, WM_NOTIFY and WM_MENUCOMMAND. Each
 * of these looks up a handler list by control ID or menu handle and runs it through RunList, where
 * the first handler that answers Handled ends the walk. A message nobody answers goes to the
 * parent or is answered with 0, as passUnhandledToParent_ decides. The sizing factories build
 * WM_SIZING handlers that clamp the dragged rectangle with the edge helpers below.
 */
#include "vyl/vy_panel.h"
#include "vyl/vy_menu.h"

#include <atomic>

namespace {

// Set just before RegisterClassA: a failed registration is not tried again.
std::atomic<bool> panelClassRegistered{false};

// The edge is the WMSZ_ value that WM_SIZING passes in wParam; a corner counts for both sides it
// touches, so WMSZ_TOPLEFT is both a left and a top edge.
bool IsLeftEdge(int edge)
{
    return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
}

bool IsRightEdge(int edge)
{
    return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
}

bool IsTopEdge(int edge)
{
    return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
}

bool IsBottomEdge(int edge)
{
    return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
}

// Only the edge being dragged moves, so the opposite edge stays put: left 100, right 150, minimum
// 80, dragging the left edge gives left 70. A drag of only the top or bottom edge leaves a
// too-narrow width as it is.
void KeepMinimumWidth(int edge, RECT& rectangle, int minimum)
{
    if (rectangle.right - rectangle.left < minimum) {
        if (IsLeftEdge(edge)) {
            rectangle.left = rectangle.right - minimum;
        } else if (IsRightEdge(edge)) {
            rectangle.right = rectangle.left + minimum;
        }
    }
}

// Same rule for heights: top 0, bottom 30, minimum 50, dragging the bottom gives bottom 50.
void KeepMinimumHeight(int edge, RECT& rectangle, int minimum)
{
    if (rectangle.bottom - rectangle.top < minimum) {
        if (IsTopEdge(edge)) {
            rectangle.top = rectangle.bottom - minimum;
        } else if (IsBottomEdge(edge)) {
            rectangle.bottom = rectangle.top + minimum;
        }
    }
}

} // namespace

VyPanel::VyPanel(bool passUnhandledToParent) : passUnhandledToParent_(passUnhandledToParent)
{
    // Registering here means the class exists as soon as any panel object does.
    RegisterPanelClass();
}

VyPanel::~VyPanel() = default;

void VyPanel::RegisterPanelClass()
{
    RegisterPanelClass(::GetModuleHandleA(nullptr));
}

void VyPanel::RegisterPanelClass(HINSTANCE instance)
{
    // exchange hands back the old value, so only the first caller goes on to register; every later
    // or concurrent caller returns at once.
    if (panelClassRegistered.exchange(true)) {
        return;
    }
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &VyWindow::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // The class background is given as a system colour index plus one, which Windows reads as that
    // colour's brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = "VYPANEL";
    RegisterWindowClass(windowClass);
}

template <class List, class... Arguments>
VyWindow::WMResult VyPanel::RunList(const List* list, Arguments... arguments) const
{
    // A missing list and an empty one end the same way. A handler answering anything but Handled
    // does not stop the walk, and its answer is dropped for the fallback below.
    if (list) {
        // Copies: a handler may add to or clear the list it runs in.
        const List handlers = *list;
        for (const auto& handler : handlers) {
            WMResult result = handler(arguments...);
            if (result.kind == WMResult::Kind::Handled) {
                return result;
            }
        }
    }
    return passUnhandledToParent_ ? WMResult::PassToParent() : WMResult::Handled(0);
}

bool VyPanel::CreatedInternal()
{
    RegisterSingleHandler(
        WM_COMMAND,
        [this](WPARAM wParam, LPARAM lParam) {
            // WM_COMMAND packs the control ID in the low word of wParam and the notification code
            // in the high word; lParam is the control's handle.
            return CallCommandHandlers(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        },
        false);
    RegisterSingleHandler(
        WM_NOTIFY,
        [this](WPARAM wParam, LPARAM lParam) {
            // WM_NOTIFY carries the sender's control ID in wParam and a pointer to its NMHDR in
            // lParam.
            auto found = notifyHandlers_.find(static_cast<int>(wParam));
            return RunList(found == notifyHandlers_.end() ? nullptr : &found->second,
                           reinterpret_cast<NMHDR*>(lParam));
        },
        false);
    RegisterSingleHandler(
        WM_MENUCOMMAND, [this](WPARAM wParam, LPARAM lParam) { return OnMenuCommand(wParam, lParam); }, false);
    return true;
}

VyWindow::WMResult VyPanel::CallCommandHandlers(int id, int code, HWND control)
{
    auto found = commandHandlers_.find(id);
    return RunList(found == commandHandlers_.end() ? nullptr : &found->second, code, control);
}

VyWindow::WMResult VyPanel::OnMenuCommand(WPARAM position, LPARAM menuHandle)
{
    HMENU menu = reinterpret_cast<HMENU>(menuHandle);
    auto found = menuCommandHandlers_.find(menu);
    // A menu with an entry here, even an empty list, is always answered Handled(0) and never
    // passed on to the parent.
    if (found != menuCommandHandlers_.end()) {
        const std::vector<MenuCommandHandler> handlers = found->second;
        for (const auto& handler : handlers) {
            WMResult result = handler(VyMenuItem(menu, static_cast<int>(position)));
            if (result.kind == WMResult::Kind::Handled) {
                return result;
            }
        }
        return WMResult::Handled(0);
    }
    // A choice without menu handlers runs the command table for the entry's ID.
    int id = VyMenu(menu, false).GetItem(static_cast<int>(position)).GetId();
    Handler command = GetSingleHandler(WM_COMMAND);
    if (!command) {
        return WMResult::NotHandled();
    }
    // The WM_COMMAND handler sees the ID in the low word, notification code 0 in the high word and
    // no control handle: ID 40001 arrives as wParam 40001.
    return command(static_cast<WPARAM>(static_cast<uint16_t>(id)), 0);
}

void VyPanel::AddCommandHandler(int id, CommandHandler handler)
{
    commandHandlers_[id].push_back(std::move(handler));
}

void VyPanel::ClearCommandHandlers(int id)
{
    // operator[] creates an empty entry when none is there; the ID then falls through RunList to
    // the parent or to Handled(0).
    commandHandlers_[id].clear();
}

void VyPanel::AddNotifyHandler(int id, NotifyHandler handler)
{
    notifyHandlers_[id].push_back(std::move(handler));
}

void VyPanel::ClearNotifyHandlers(int id)
{
    notifyHandlers_[id].clear();
}

void VyPanel::AddMenuCommandHandler(const VyMenu& menu, MenuCommandHandler handler)
{
    menuCommandHandlers_[menu.GetHandle()].push_back(std::move(handler));
}

void VyPanel::RemoveMenuCommandHandlers(const VyMenu& menu)
{
    // With the entry gone, the menu's choices go back to the command table by entry ID in
    // OnMenuCommand.
    menuCommandHandlers_.erase(menu.GetHandle());
}

void VyPanel::ClearMenuCommandHandlers(const VyMenu& menu)
{
    menuCommandHandlers_[menu.GetHandle()].clear();
}

void VyPanel::RegisterWMSize(SizeHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_SIZE,
        [handler = std::move(handler)](WPARAM wParam, LPARAM lParam) {
            // WM_SIZE passes the sizing type in wParam and the new client width and height in the
            // low and high words of lParam.
            return handler(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
        },
        chain);
}

void VyPanel::RegisterWMSizing(SizingHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_SIZING,
        [handler = std::move(handler)](WPARAM wParam, LPARAM lParam) {
            // lParam points at the drag rectangle; changes the handler makes to it are what the
            // window is sized to.
            return handler(static_cast<int>(wParam), *reinterpret_cast<RECT*>(lParam));
        },
        chain);
}

void VyPanel::RegisterWMPaint(PaintHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_PAINT, [handler = std::move(handler)](WPARAM, LPARAM) { return handler(); }, chain);
}

VyPanel::SizingHandler VyPanel::MakeCanChangeOnlyHorizontalHandlerWithMinimumWidth(int minimumWidth) const
{
    // The handler captures this, so it must not outlive the panel. Width is clamped first; then a
    // dragged top or bottom edge is put back where the window's edge already is, so its height
    // cannot change.
    return [this, minimumWidth](int edge, RECT& rectangle) {
        KeepMinimumWidth(edge, rectangle, minimumWidth);
        RECT current = GetRectangle();
        if (IsTopEdge(edge)) {
            rectangle.top = current.top;
        } else if (IsBottomEdge(edge)) {
            rectangle.bottom = current.bottom;
        }
        return WMResult::Handled(0);
    };
}

VyPanel::SizingHandler VyPanel::MakeCanChangeOnlyHorizontalHandler() const
{
    return MakeCanChangeOnlyHorizontalHandlerWithMinimumWidth(0);
}

VyPanel::SizingHandler VyPanel::MakeCanChangeOnlyVerticalHandlerWithMinimumHeight(int minimumHeight) const
{
    return [this, minimumHeight](int edge, RECT& rectangle) {
        KeepMinimumHeight(edge, rectangle, minimumHeight);
        RECT current = GetRectangle();
        if (IsLeftEdge(edge)) {
            rectangle.left = current.left;
        } else if (IsRightEdge(edge)) {
            rectangle.right = current.right;
        }
        return WMResult::Handled(0);
    };
}

VyPanel::SizingHandler VyPanel::MakeCanChangeOnlyVerticalHandler() const
{
    return MakeCanChangeOnlyVerticalHandlerWithMinimumHeight(0);
}

VyPanel::SizingHandler VyPanel::MakeMinimumSizedHandler(int minimumWidth, int minimumHeight)
{
    // Captures nothing of a panel. Height and width touch different fields, so their order does
    // not matter.
    return [minimumWidth, minimumHeight](int edge, RECT& rectangle) {
        KeepMinimumHeight(edge, rectangle, minimumHeight);
        KeepMinimumWidth(edge, rectangle, minimumWidth);
        return WMResult::NotHandled();
    };
}
