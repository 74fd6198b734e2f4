// Waits for a shown top-level window whose title begins with a text, saves its picture as a
// PNG file and, when asked, closes it: the run script's screenshot on a virtual display.
// Usage: window-shot TITLE-START OUTPUT.png [close] ; exit code 0 when the picture was saved.
#include "vyl/vy_screenshot.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    std::string start;
    HWND found;
};

BOOL CALLBACK TakeWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    char title[256] = {};
    ::GetWindowTextA(window, title, sizeof(title));
    if (::IsWindowVisible(window) && std::string(title).rfind(search->start, 0) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 3) {
        std::fprintf(stderr, "usage: window-shot TITLE-START OUTPUT.png [close]\n");
        return 2;
    }
    Search search{arguments[1], nullptr};
    for (int waited = 0; waited < 600 && !search.found; ++waited) {
        ::EnumWindows(&TakeWindow, reinterpret_cast<LPARAM>(&search));
        ::Sleep(100);
    }
    if (!search.found) {
        std::fprintf(stderr, "window-shot: no window titled \"%s...\" came up\n", arguments[1]);
        return 1;
    }
    // Let the window fill its list and paint.
    ::Sleep(2000);
    const size_t size = VyScreenshot::SaveWindow(search.found, arguments[2]);
    if (count > 3 && std::string(arguments[3]) == "close") {
        ::PostMessageA(search.found, WM_CLOSE, 0, 0);
    }
    return size > 0 ? 0 : 1;
}
