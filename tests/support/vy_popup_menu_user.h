// A user choosing an item of a pop-up menu that is open on another thread, with the keys: one
// level at a time down the given positions, each item highlighted with the arrow keys before its
// sub-menu opens or, at the last level, Enter chooses it. Every wait is bounded.
#pragma once

#include "tests/support/vy_window_probe.h"

#include <windows.h>

#include <vector>

namespace VyTest {

// The visible menu window of the thread that shows that menu.
inline HWND FindPopupOf(DWORD thread, HMENU menu)
{
    return FindThreadWindow(thread, [menu](HWND window) {
        return IsVisiblePopupMenu(window) && reinterpret_cast<HMENU>(::SendMessageA(window, MN_GETHMENU, 0, 0)) == menu;
    });
}

// The position of the highlighted item, or -1.
inline int HighlightedPosition(HMENU menu)
{
    const int count = ::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        if (::GetMenuState(menu, position, MF_BYPOSITION) & MF_HILITE) {
            return position;
        }
    }
    return -1;
}

// The menu loop reads the keys from the queue of the thread that shows the menu: they are
// posted to a window of that thread.
inline bool ChooseFromPopup(DWORD thread, HWND window, HMENU root, const std::vector<int>& path)
{
    HMENU menu = root;
    for (size_t level = 0; level < path.size(); ++level) {
        if (!WaitUntil([&] { return FindPopupOf(thread, menu) != nullptr; }, 5000)) {
            return false;
        }
        const int target = path[level];
        for (int presses = 0; HighlightedPosition(menu) != target; ++presses) {
            if (presses > ::GetMenuItemCount(menu) + 1) {
                return false;
            }
            const int before = HighlightedPosition(menu);
            ::PostMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
            WaitUntil([&] { return HighlightedPosition(menu) != before; }, 2000);
        }
        const bool last = level + 1 == path.size();
        ::PostMessageA(window, WM_KEYDOWN, last ? VK_RETURN : VK_RIGHT, 0);
        if (!last) {
            menu = ::GetSubMenu(menu, target);
        }
    }
    return WaitUntil([&] { return FindThreadWindow(thread, &IsVisiblePopupMenu) == nullptr; }, 5000);
}

} // namespace VyTest
