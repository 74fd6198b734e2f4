// A user at the screen for the window tests of the parameter sheet and of the windows that open
// it: finds the sheet, its pages and their controls by where they lie, types, clicks, answers
// message boxes and file dialogs, from a thread of its own while the GUI thread shows them.
// Every wait is bounded.
#pragma once

#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"

#include "common/string_table.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace VyWindowTest {

// The control of that class whose top-left corner lies at (x, y) of the page's client area;
// where a longer text to its left moved it along its row, the nearest one of that class at y
// to the right of x.
inline HWND FindAt(HWND page, const char* className, int x, int y)
{
    HWND nearest = nullptr;
    LONG nearestLeft = 0;
    for (HWND child : VyTest::ChildWindowsOf(page)) {
        if (::GetParent(child) != page || !VyTest::HasClass(child, className)) {
            continue;
        }
        RECT place{};
        ::GetWindowRect(child, &place);
        ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
        if (place.top == y && place.left >= x && (!nearest || place.left < nearestLeft)) {
            nearest = child;
            nearestLeft = place.left;
        }
    }
    return nearest;
}

using VyTest::TextOf;

inline HWND FindDialog(DWORD thread, const std::function<bool(HWND)>& match)
{
    return VyTest::FindThreadWindow(thread, [&](HWND window) { return VyTest::IsVisibleDialog(window) && match(window); });
}

inline HWND WaitForDialog(DWORD thread, const std::function<bool(HWND)>& match, DWORD milliseconds = 10000)
{
    HWND found = VyTest::WaitForThreadDialog(thread, match, milliseconds);
    if (found) {
        ::Sleep(100); // let it finish its start-up and paint
    }
    return found;
}

inline bool IsMessageBox(HWND dialog)
{
    return ::GetDlgItem(dialog, 0xFFFF) != nullptr;
}

// The common file dialogs keep the typed name in one of these.
inline HWND FileNameControl(HWND dialog)
{
    for (int id : {0x47c, 0x480}) {
        if (HWND control = ::GetDlgItem(dialog, id)) {
            return control;
        }
    }
    return nullptr;
}

struct Box {
    std::string caption;
    std::string text;
};

// A user at the screen while the GUI thread shows the sheet; every wait is bounded.
class SheetUser {
public:
    explicit SheetUser(DWORD thread) : thread_(thread) {}

    DWORD GetThread() const { return thread_; }
    bool Open(DWORD milliseconds = 10000)
    {
        const std::string title = VELKARO::StringTable::ParameterPropertySheet::Title.GetString();
        sheet_ = WaitForDialog(thread_, [&](HWND window) { return TextOf(window) == title; }, milliseconds);
        return sheet_ != nullptr;
    }
    HWND GetSheet() const { return sheet_; }
    HWND Page(int index) const
    {
        return reinterpret_cast<HWND>(::SendMessageA(sheet_, PSM_INDEXTOHWND, index, 0));
    }
    int CurrentIndex() const
    {
        HWND current = reinterpret_cast<HWND>(::SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
        return static_cast<int>(::SendMessageA(sheet_, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(current), 0));
    }
    // Asks for the page; true when it came, false when a box refused to leave the current one.
    bool Show(int index)
    {
        ::PostMessageA(sheet_, PSM_SETCURSEL, index, 0);
        for (int i = 0; i < 500; ++i) {
            if (FindBox()) {
                return false;
            }
            if (CurrentIndex() == index && Page(index)) {
                ::Sleep(50);
                return true;
            }
            ::Sleep(10);
        }
        return false;
    }
    HWND At(int page, const char* className, int x, int y) const { return FindAt(Page(page), className, x, y); }
    void Type(int page, int x, int y, const std::string& text) const
    {
        ::SendMessageA(At(page, "Edit", x, y), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::string Read(int page, const char* className, int x, int y) const
    {
        return TextOf(At(page, className, x, y));
    }
    bool IsChecked(int page, int x, int y) const
    {
        return ::SendMessageA(At(page, "Button", x, y), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool IsEnabled(int page, const char* className, int x, int y) const
    {
        return ::IsWindowEnabled(At(page, className, x, y)) != FALSE;
    }
    // A mouse click: the box toggles itself, then the page hears BN_CLICKED.
    void Click(int page, int x, int y) const { ::SendMessageA(At(page, "Button", x, y), BM_CLICK, 0, 0); }
    // Posted: the click may open a modal window.
    void PostClick(int page, int x, int y) const { ::PostMessageA(At(page, "Button", x, y), BM_CLICK, 0, 0); }

    // The message box that came up, answered with the button; none when nothing came in time.
    std::optional<Box> TakeBox(DWORD milliseconds = 5000, int answer = IDOK)
    {
        HWND box = WaitForDialog(thread_, &IsMessageBox, milliseconds);
        if (!box) {
            return std::nullopt;
        }
        Box seen{TextOf(box), TextOf(::GetDlgItem(box, 0xFFFF))};
        ::PostMessageA(box, WM_COMMAND, answer, 0);
        WaitGone(box);
        return seen;
    }
    // Types the path into the open or save dialog that came up and confirms it.
    bool PickFile(const std::string& path)
    {
        HWND dialog = WaitForDialog(thread_, [](HWND window) { return FileNameControl(window) != nullptr; });
        if (!dialog) {
            return false;
        }
        ::SendMessageA(FileNameControl(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return WaitGone(dialog);
    }
    void Press(int button) const { ::PostMessageA(sheet_, PSM_PRESSBUTTON, button, 0); }
    void Picture(const std::string& name) const
    {
        VyScreenshot::SaveWindow(sheet_, std::string(VY_TEST_BINARY_DIR) + "/" + name + ".png");
    }

    // Answers whatever is left open with Cancel until the sheet's call has returned.
    void CloseEverything(const std::atomic<bool>& returned) const
    {
        for (int i = 0; i < 200 && !returned; ++i) {
            HWND other = FindDialog(thread_, [this](HWND window) { return window != sheet_; });
            if (other) {
                ::PostMessageA(other, WM_COMMAND, IDCANCEL, 0);
            } else if (sheet_ && ::IsWindow(sheet_)) {
                Press(PSBTN_CANCEL);
            }
            ::Sleep(50);
        }
    }

    static bool WaitGone(HWND window)
    {
        for (int i = 0; i < 500; ++i) {
            if (!::IsWindow(window) || !::IsWindowVisible(window)) {
                return true;
            }
            ::Sleep(10);
        }
        return false;
    }

private:
    std::optional<HWND> FindBox() const
    {
        HWND box = FindDialog(thread_, &IsMessageBox);
        return box ? std::optional<HWND>(box) : std::nullopt;
    }

    DWORD thread_;
    HWND sheet_ = nullptr;
};

} // namespace VyWindowTest
