// Waits for the shown main window of a running program, saves its picture as a PNG file and,
// when asked, closes it: the run scripts' screenshot on a virtual display. The window is found
// by its program's file name, not by its title: the programs of one prefix share one desktop,
// whatever display each of them draws on, and their titles begin alike.
// Usage: window-shot PROGRAM.exe OUTPUT.png [close] ; exit code 0 when the picture was saved.
#include "vyl/vy_screenshot.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
    std::string program;
    HWND found;
};

std::string ProgramFileName(HWND window)
{
    DWORD id = 0;
    ::GetWindowThreadProcessId(window, &id);
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) {
        return {};
    }
    char path[MAX_PATH] = {};
    DWORD size = sizeof(path);
    const BOOL named = ::QueryFullProcessImageNameA(process, 0, path, &size);
    ::CloseHandle(process);
    if (!named) {
        return {};
    }
    const char* name = std::strrchr(path, '\\');
    return name ? name + 1 : path;
}

BOOL CALLBACK TakeWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (::IsWindowVisible(window) && !::GetWindow(window, GW_OWNER) &&
        ::lstrcmpiA(ProgramFileName(window).c_str(), search->program.c_str()) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 3) {
        std::fprintf(stderr, "usage: window-shot PROGRAM.exe OUTPUT.png [close]\n");
        return 2;
    }
    Search search{arguments[1], nullptr};
    for (int waited = 0; waited < 600 && !search.found; ++waited) {
        ::EnumWindows(&TakeWindow, reinterpret_cast<LPARAM>(&search));
        ::Sleep(100);
    }
    if (!search.found) {
        std::fprintf(stderr, "window-shot: no window of %s came up\n", arguments[1]);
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
