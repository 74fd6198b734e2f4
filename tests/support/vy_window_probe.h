// Reading windows back in tests: bounded waits and the text and class of a window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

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

} // namespace VyTest
