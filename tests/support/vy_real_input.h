// The display's own keyboard and mouse for tests in *RealInput* suites: keys go where the
// user's would, to the focus of the foreground window, and clicks to the window under the
// pointer.
#pragma once

#include <windows.h>

namespace VyTest {

inline void PressKey(WORD key)
{
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = key;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof(INPUT));
}

// A left click at a point of the screen.
inline void ClickAt(POINT point)
{
    INPUT input[3] = {};
    for (INPUT& one : input) {
        one.type = INPUT_MOUSE;
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[0].mi.dx = static_cast<LONG>((point.x * 65536LL + 32768) / ::GetSystemMetrics(SM_CXSCREEN));
    input[0].mi.dy = static_cast<LONG>((point.y * 65536LL + 32768) / ::GetSystemMetrics(SM_CYSCREEN));
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &input[0], sizeof(INPUT));
    ::Sleep(50);
    ::SendInput(2, &input[1], sizeof(INPUT));
}

// A click in the middle of a window.
inline void ClickOn(HWND window)
{
    RECT place{};
    ::GetWindowRect(window, &place);
    ClickAt(POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
}

// The window that has the keyboard focus: the focus of the foreground window's thread.
inline HWND KeyboardFocus()
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const HWND foreground = ::GetForegroundWindow();
    if (!foreground || !::GetGUIThreadInfo(::GetWindowThreadProcessId(foreground, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

// Whether the first top-level window lies above the second in the Z order.
inline bool IsAbove(HWND upper, HWND lower)
{
    for (HWND window = ::GetWindow(lower, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV)) {
        if (window == upper) {
            return true;
        }
    }
    return false;
}

} // namespace VyTest
