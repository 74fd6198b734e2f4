// Shared pieces of the window tests: real windows on the test's display, driven by hand.
#pragma once

#include "vyl/vy_form.h"
#include "vyl/vy_panel.h"
#include "vyl/vy_window.h"

#include <windows.h>
#include <functional>

namespace VyWindowTest {

// A panel whose creation hook the test decides.
class TestPanel : public VyPanel {
public:
    explicit TestPanel(bool passUnhandled = true) : VyPanel(passUnhandled) {}
    std::function<bool(TestPanel&)> created;
    bool CreatedInternal() override
    {
        VyPanel::CreatedInternal();
        return created ? created(*this) : true;
    }
};

// A top-level panel with a caption, so that it can be placed and seen.
class TopPanel : public TestPanel {
public:
    using TestPanel::TestPanel;
    DWORD GetStyle() const override { return WS_OVERLAPPED | WS_CAPTION; }
};

// Runs the thread's messages until the condition holds or the time is up; true when it held.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds = 5000)
{
    DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > milliseconds) {
            return false;
        }
        VyForm::PumpMessages();
        ::Sleep(2);
    }
    return true;
}

inline bool HasQuitMessage()
{
    MSG message;
    return ::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

} // namespace VyWindowTest
