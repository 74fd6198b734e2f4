// The display's own mouse and keyboard for the drag tests (SendInput from a driver thread while
// the test's thread runs the windows); suites that use them are named *RealInput*.
#pragma once

#include "tests/support/vy_window_probe.h"

#include "tests/support/vy_unique_name.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"

#include <windows.h>

#include <functional>
#include <string>

namespace SearcherTest {

inline void SendMouse(DWORD flags, int x = 0, int y = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_MOVE) {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        input.mi.dx = static_cast<LONG>((x * 65536LL + 32768) / ::GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = static_cast<LONG>((y * 65536LL + 32768) / ::GetSystemMetrics(SM_CYSCREEN));
    }
    ::SendInput(1, &input, sizeof(input));
}


// Moves the mouse in steps, as a hand would, so that every window on the way sees it.
inline void Glide(POINT from, POINT to, int steps = 8)
{
    for (int i = 1; i <= steps; ++i) {
        SendMouse(MOUSEEVENTF_MOVE, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        ::Sleep(40);
    }
}

// For the driver thread: presses the left button at the start, moves past the drag threshold,
// and once the drag has started runs the rest of the gesture; the button is always released.
inline void PressDragAndRelease(POINT start, const std::function<bool()>& started,
                                const std::function<void()>& gesture)
{
    SendMouse(MOUSEEVENTF_MOVE, start.x, start.y);
    ::Sleep(100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    ::Sleep(100);
    Glide(start, POINT{start.x + 12, start.y + 6}, 4);
    if (VyTest::WaitUntil(started, 5000)) {
        ::Sleep(200);
        gesture();
    }
    SendMouse(MOUSEEVENTF_LEFTUP);
}

// The probe is a program of its own: the drag crosses from this process into another one.
// A winelib program starts as a Unix process, which leaves no process handle to wait on, so
// the probe says through named events when it is ready and when it has finished.
class DropProbe {
public:
    explicit DropProbe(const RECT& area)
    {
        char folder[MAX_PATH];
        ::GetTempPathA(MAX_PATH, folder);
        result_ = std::string(folder) + "vy_drop_probe_" + VyTest::ProcessUniqueSuffix() + ".txt";
        ::DeleteFileA(result_.c_str());
        const std::string events = "VyDropProbe-" + VyTest::ProcessUniqueSuffix();
        ready_ = ::CreateEventA(nullptr, TRUE, FALSE, (events + "-ready").c_str());
        done_ = ::CreateEventA(nullptr, TRUE, FALSE, (events + "-done").c_str());
        char self[MAX_PATH];
        ::GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string program = self;
        program = program.substr(0, program.find_last_of('\\') + 1) + "searcher_drop_probe.exe";
        std::string command = "\"" + program + "\" \"" + result_ + "\" " + events + " " +
                              std::to_string(area.left) + " " + std::to_string(area.top) + " " +
                              std::to_string(area.right - area.left) + " " + std::to_string(area.bottom - area.top);
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        started_ = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                    &process) != FALSE;
        for (HANDLE handle : {process.hProcess, process.hThread}) {
            if (handle) {
                ::CloseHandle(handle);
            }
        }
    }
    ~DropProbe()
    {
        // A probe that got no drop leaves by itself after its own bound.
        ::WaitForSingleObject(done_, 2000);
        ::CloseHandle(ready_);
        ::CloseHandle(done_);
        ::DeleteFileA(result_.c_str());
    }
    bool WaitUntilReady() { return started_ && ::WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0; }
    bool WaitUntilDone() { return ::WaitForSingleObject(done_, 10000) == WAIT_OBJECT_0; }
    std::string Result() const
    {
        try {
            return VyFileReader(result_, true).ReadAll();
        } catch (const VyException&) {
            return "(no result)";
        }
    }

private:
    std::string result_;
    HANDLE ready_ = nullptr;
    HANDLE done_ = nullptr;
    bool started_ = false;
};

} // namespace SearcherTest
