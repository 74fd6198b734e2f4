// Reading windows back in tests: bounded waits, the text and class of a window, and a key typed
// into an edit.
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

} // namespace VyTest
