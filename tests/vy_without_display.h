// Child processes that inherit DISPLAY start Wine's X11 driver, which under load gets parents
// killed as they exit; tests that start children hide it from them for their duration.
#pragma once

#include <windows.h>

#include <string>

namespace VyTest {

class DisplayHider {
public:
    void Hide()
    {
        char display[256];
        DWORD length = ::GetEnvironmentVariableA("DISPLAY", display, sizeof(display));
        if (length > 0 && length < sizeof(display)) {
            display_ = display;
        }
        ::SetEnvironmentVariableA("DISPLAY", nullptr);
    }
    void Restore()
    {
        if (!display_.empty()) {
            ::SetEnvironmentVariableA("DISPLAY", display_.c_str());
        }
    }

private:
    std::string display_;
};

} // namespace VyTest
