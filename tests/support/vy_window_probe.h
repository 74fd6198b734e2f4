// Reading windows back in tests: bounded waits, the text and class of a window, searches for a
// window among a process's, a thread's or a parent's, and a key typed into an edit.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace VyTest {

// Polls the condition every 10 ms; true as soon as it holds, false when the bound has passed.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 5000)
{
    for (DWORD waited = 0; waited < milliseconds; waited += 10) {
        if (condition()) {
            return true;
        }
        ::Sleep(10);
    }
    return condition();
}

inline std::string TextOf(HWND window)
{
    char text[4096] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

inline std::string ClassOf(HWND window)
{
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof(name));
    return name;
}

// The edit control of an editable combo box.
inline HWND EditOf(HWND combo) { return ::FindWindowExA(combo, nullptr, "Edit", nullptr); }

// The edit gets the text and the focus with the caret at the start; the key is posted as the
// keyboard would, for the caller's message loop to deliver.
inline void PostKeyAtTextStart(HWND edit, const char* text, WORD key)
{
    ::SetWindowTextA(edit, text);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, 0);
    ::PostMessageA(edit, WM_KEYDOWN, key, 1);
}

using WindowMatch = std::function<bool(HWND)>;

namespace Detail {

struct WindowSearch {
    DWORD process; // 0: of any process
    const WindowMatch* match;
    HWND found;
};

inline BOOL CALLBACK TakeFirstMatch(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (search->process != 0) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process != search->process || !::IsWindowVisible(window)) {
            return TRUE;
        }
    }
    if ((*search->match)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace Detail

// The first visible top-level window of the process that the match accepts, or null.
inline HWND FindVisibleWindowOf(DWORD process, const WindowMatch& match)
{
    Detail::WindowSearch search{process, &match, nullptr};
    ::EnumWindows(&Detail::TakeFirstMatch, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every visible top-level window of the process that the match accepts, in the system's order.
inline std::vector<HWND> VisibleWindowsOf(DWORD process, const WindowMatch& match)
{
    std::vector<HWND> windows;
    FindVisibleWindowOf(process, [&](HWND window) {
        if (match(window)) {
            windows.push_back(window);
        }
        return false;
    });
    return windows;
}

// The first top-level window of the thread that the match accepts, shown or not, or null.
inline HWND FindThreadWindow(DWORD thread, const WindowMatch& match)
{
    Detail::WindowSearch search{0, &match, nullptr};
    ::EnumThreadWindows(thread, &Detail::TakeFirstMatch, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first window below the parent, at any depth, that the match accepts, or null.
inline HWND FindChildWindow(HWND parent, const WindowMatch& match)
{
    Detail::WindowSearch search{0, &match, nullptr};
    ::EnumChildWindows(parent, &Detail::TakeFirstMatch, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every window below the parent, at any depth, in the system's order.
inline std::vector<HWND> ChildWindowsOf(HWND parent)
{
    std::vector<HWND> windows;
    FindChildWindow(parent, [&](HWND window) {
        windows.push_back(window);
        return false;
    });
    return windows;
}

// Class names are compared as the system compares them: without regard to case.
inline bool HasClass(HWND window, const char* className)
{
    return ::lstrcmpiA(ClassOf(window).c_str(), className) == 0;
}

// Whether the window's top-left corner lies at (x, y) of the parent's client area.
inline bool LiesAt(HWND window, HWND parent, int x, int y)
{
    RECT place{};
    ::GetWindowRect(window, &place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place.left == x && place.top == y;
}

// Dialogs and message boxes of the dialog manager, as a user could see them.
inline bool IsVisibleDialog(HWND window)
{
    return ClassOf(window) == "#32770" && ::IsWindowVisible(window);
}

// The window of a pop-up menu while it is open.
inline bool IsVisiblePopupMenu(HWND window)
{
    return ClassOf(window) == "#32768" && ::IsWindowVisible(window);
}

// The window that the search gives within the bound, or null when none came.
inline HWND WaitForWindow(const std::function<HWND()>& find, DWORD milliseconds = 5000)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = find()) != nullptr; }, milliseconds);
    return found;
}

// The thread's first visible dialog that the match accepts, within the bound, or null.
inline HWND WaitForThreadDialog(DWORD thread, const WindowMatch& match, DWORD milliseconds)
{
    return WaitForWindow(
        [&] { return FindThreadWindow(thread, [&](HWND window) { return IsVisibleDialog(window) && match(window); }); },
        milliseconds);
}

} // namespace VyTest
