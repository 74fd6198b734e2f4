/*
 * Drives the searcher's main window with real mouse input from a helper thread. Rows are dragged
 * within the list to reorder them, out of the window onto a probe that reports what it received,
 * and into a separately started converter whose list must gain the dropped charts. The fixture
 * writes a settings file naming a home folder of five charts, opens the window and waits until the
 * listing task is over with five rows. Drag presses, glides and releases on another thread while
 * the GUI thread pumps messages, and it detects the drag's start from which window holds the mouse
 * capture.
 */
#include "searcher_drag_support.h"
#include "searcher_frame_test_support.h"
#include "searcher_test_support.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "searcher/searcher_frame.h"
#include "searcher/searcher_icon_list.h"
#include "vyl/vy_ini_file.h"
#include "vyl/vy_path.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using VELKARO::Searcher::IconList;
using VELKARO::Searcher::MainFrame;
using VyWindowTest::PumpUntil;

// The searcher's window over a folder of five charts, its list dragged with the display's mouse.
class SearcherFrameDragRealInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the app tree the program folder; a fatal failure there ends SetUp before any
        // window is made.
        ASSERT_NO_FATAL_FAILURE(SearcherTest::UseProgramFolder(app));
        for (const char* name : {"a.bms", "b.bms", "c.bms", "d.bms", "e.bms"}) {
            // Each chart holds only a title line, which is enough to be listed.
            home.File(name, "#TITLE " + std::string(name) + "\r\n");
        }
        {
            VyIniFile file(app.PathOf("searcher.ini"), 0x10000);
            VyIniSection section = file.GetSection("Settings");
            section.SetString("HomeFolder", home.Root());
            section.SetBoolean("AsynchronousDisplay", false);
            section.SetBoolean("AutoDisplayCells", false);
        }
        frame = std::make_unique<MainFrame>();
        frame->CreateTopLevel();
        frame->LoadSettings();
        frame->SelectHomeFolder();
        frame->SetPositionSize(20, 20, 800, 500);
        frame->Show();
        // SelectHomeFolder starts a listing task; the rows are read only once it is over and the
        // queue has been pumped.
        ASSERT_TRUE(PumpUntil([this] { return !frame->IsTaskRunning(); }, 60000));
        VyForm::PumpMessages();
        // On failure, prints the names that were listed.
        ASSERT_EQ(frame->GetList().GetItemCount(), 5) << ::testing::PrintToString(Names());
    }
    void TearDown() override
    {
        if (frame && ::IsWindow(frame->GetHandle())) {
            ::DestroyWindow(frame->GetHandle());
        }
        frame.reset();
        MSG message;
        // Drains any WM_QUIT left in this thread's queue, so that it cannot end a later test's
        // message loop.
        while (::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SearcherTest::LeaveProgramFolder();
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int row = 0; row < frame->GetList().GetItemCount(); ++row) {
            names.push_back(frame->GetList().GetItem(row).GetText());
        }
        return names;
    }
    int RowOf(const std::string& name)
    {
        const std::vector<std::string> names = Names();
        for (size_t row = 0; row < names.size(); ++row) {
            if (names[row] == name) {
                return static_cast<int>(row);
            }
        }
        // Returns -1 when no row has that name; callers assert the row is found.
        return -1;
    }
    // Every row is deselected first, so afterwards exactly the given rows are selected.
    void Select(const std::vector<int>& rows)
    {
        VELKARO::Searcher::MainList& list = frame->GetList();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            list.GetItem(row).SetSelected(false);
        }
        for (int row : rows) {
            list.GetItem(row).SetSelected(true);
        }
    }
    POINT RowPoint(int row)
    {
        RECT rectangle{};
        // LVM_GETITEMRECT takes the wanted part in left on input; LVIR_LABEL asks for the label's
        // rectangle.
        rectangle.left = LVIR_LABEL;
        frame->GetList().SendMessage(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rectangle));
        // 20 pixels into the label, vertically centred, in screen coordinates for the real mouse.
        return frame->GetList().ClientToScreen(POINT{rectangle.left + 20, (rectangle.top + rectangle.bottom) / 2});
    }
    // The frame starts the drag itself; it has begun once the drag loop holds the mouse: the
    // capture is no longer the list's own, which it takes while it waits for the threshold.
    void Drag(int row, const std::function<void()>& gesture)
    {
        std::atomic<bool> driven{false};
        const POINT start = RowPoint(row);
        HWND list = frame->GetList().GetHandle();
        // The GUI thread's id, so the driver can ask which window holds this thread's capture.
        const DWORD thread = ::GetCurrentThreadId();
        bool started = false;
        VyFunctionThread driver([&] {
            SearcherTest::PressDragAndRelease(
                start,
                [&] {
                    GUITHREADINFO info{};
                    info.cbSize = sizeof(info);
                    // The drag counts as begun once some window other than the list holds the
                    // capture.
                    started = ::GetGUIThreadInfo(thread, &info) && info.hwndCapture && info.hwndCapture != list;
                    return started;
                },
                gesture);
            driven = true;
        });
        driver.Start();
        // The GUI thread must keep pumping, since the frame's drag loop runs on it while the
        // driver moves the mouse.
        EXPECT_TRUE(PumpUntil([&] { return driven.load(); }, 20000));
        driver.Wait();
        // Pumps a further 200 ms so the drop's effects reach the list before the test reads it.
        PumpUntil([] { return false; }, 200);
        EXPECT_TRUE(started) << "no drag began";
    }

    SearcherTest::TempTree app{"_app"};
    SearcherTest::TempTree home{"_home", SearcherTest::BuildFolderBase()};
    std::unique_ptr<MainFrame> frame;
};

TEST_F(SearcherFrameDragRealInputTest, DraggingRowsOntoAnotherRowMovesThemBeforeIt)
{
    const std::vector<std::string> before = Names();
    Select({1, 2});
    Drag(1, [&] {
        SearcherTest::Glide(RowPoint(1), RowPoint(4));
        ::Sleep(300);
        VyScreenshot::SaveWindow(frame->GetHandle(), VY_TEST_BINARY_DIR "/searcher_frame_drag.png");
    });
    // Rows 1 and 2 dropped onto row 4 land before it: a, b, c, d, e becomes a, d, b, c, e.
    EXPECT_EQ(Names(), (std::vector<std::string>{before[0], before[3], before[1], before[2], before[4]}));
    EXPECT_EQ(frame->GetEntryPool().GetEntryCount(), 5u) << "a move keeps every entry";
}

TEST_F(SearcherFrameDragRealInputTest, DraggingOutOfTheWindowHandsOverTheSelectedCharts)
{
    const int a = RowOf("a.bms");
    const int b = RowOf("b.bms");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Select({a, b});
    const RECT frameArea = frame->GetRectangle();
    // A 300 by 300 area 40 pixels right of the frame, where the probe window takes the drop.
    const RECT area{frameArea.right + 40, frameArea.top, frameArea.right + 340, frameArea.top + 300};
    SearcherTest::DropProbe probe(area);
    ASSERT_TRUE(probe.WaitUntilReady()) << "the probe did not come up";
    const std::vector<std::string> before = Names();
    Drag(a, [&] {
        SearcherTest::Glide(RowPoint(a), POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 12);
        ::Sleep(300);
    });
    ASSERT_TRUE(probe.WaitUntilDone());
    // The probe lists each handed-over file with its path, then further lines of its own. A drop
    // outside the window leaves the list unchanged.
    EXPECT_EQ(probe.Result(), "file " + home.PathOf("a.bms") + "\n" + "file " + home.PathOf("b.bms") + "\n" +
                                  "private 00000000 00000000\n" + "formats 2\n");
    EXPECT_EQ(Names(), before);
}

// The converter as a program of its own, started from a folder of its own with its scripts and
// language libraries.
class RunningConverter {
public:
    // Copies the scripts and the English library into a per-process temporary folder, then starts
    // the program there with that folder as its working directory.
    RunningConverter()
    {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "velkaro-drop-" + VyTest::ProcessUniqueSuffix();
        ::CreateDirectoryA(folder_.c_str(), nullptr);
        ::CreateDirectoryA((folder_ + "\\lang").c_str(), nullptr);
        const std::string bin = VyPath::GetExecutingDirectory();
        for (const char* name : {"velkaro.base.nut", "velkaro.class.nut", "lang\\english.dll"}) {
            ::CopyFileA((bin + "\\" + name).c_str(), (folder_ + "\\" + name).c_str(), FALSE);
        }
        // The winelib library under the program's name: the build's program file is a shell
        // script, which Wine would start as a Unix process without a handle.
        ::CopyFileA((bin + "\\velkaro.exe.so").c_str(), (folder_ + "\\velkaro.exe").c_str(), FALSE);
        // The path is quoted so spaces in the temporary folder cannot split the command line.
        std::string line = "\"" + folder_ + "\\velkaro.exe\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                         &process_);
    }
    // Asks a found window to close and gives the process 10 seconds before terminating it with
    // code 99. It then removes the copied files, the ini file the program may have written, and
    // both folders.
    ~RunningConverter()
    {
        if (process_.hProcess) {
            if (window_) {
                ::PostMessageA(window_, WM_CLOSE, 0, 0);
            }
            if (::WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
                ::TerminateProcess(process_.hProcess, 99);
            }
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        for (const char* name : {"velkaro.base.nut", "velkaro.class.nut", "lang\\english.dll", "velkaro.exe",
                                 "velkaro.ini"}) {
            ::DeleteFileA((folder_ + "\\" + name).c_str());
        }
        ::RemoveDirectoryA((folder_ + "\\lang").c_str());
        ::RemoveDirectoryA(folder_.c_str());
    }
    // The main window, once it is shown.
    HWND WaitForWindow()
    {
        // Returns null when the process could not be started, without waiting.
        if (!process_.hProcess) {
            return nullptr;
        }
        window_ = VyTest::WaitForWindow(
            [this] {
                return VyTest::FindVisibleWindowOf(process_.dwProcessId, [](HWND window) {
                    // The converter's main window is taken to be the first visible window of the
                    // process whose title starts with "VELKARO ".
                    return VyTest::TextOf(window).rfind("VELKARO ", 0) == 0;
                });
            },
            30000);
        // A short pause once the window is shown, before the test moves it and drops onto it.
        if (window_) {
            ::Sleep(300);
        }
        return window_;
    }
    int Rows() const
    {
        // Gives -1 when the window has no child with that id, so a missing list fails the test's
        // comparison instead of being read as empty.
        HWND list = ::GetDlgItem(window_, 3002);
        return list ? static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
    }

private:
    std::string folder_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// Two selected charts dragged onto the converter's list must become its two rows; the converter
// starts with none.
TEST_F(SearcherFrameDragRealInputTest, DraggingIntoTheRunningConverterAddsTheChartsAsEntries)
{
    const int a = RowOf("a.bms");
    const int c = RowOf("c.bms");
    Select({a, c});
    RunningConverter converter;
    HWND window = converter.WaitForWindow();
    ASSERT_TRUE(window) << "the converter did not come up";
    const RECT frameArea = frame->GetRectangle();
    ::MoveWindow(window, frameArea.right + 20, frameArea.top, 420, 360, TRUE);
    ::Sleep(500);
    // The list must start empty, so that the two rows afterwards come from this drop alone.
    ASSERT_EQ(converter.Rows(), 0);
    RECT area{};
    ::GetWindowRect(::GetDlgItem(window, 3002), &area);
    Drag(a, [&] {
        SearcherTest::Glide(RowPoint(a), POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 12);
        ::Sleep(300);
    });
    ASSERT_TRUE(VyTest::WaitUntil([&] { return converter.Rows() == 2; }, 10000)) << converter.Rows();
    VyScreenshot::SaveWindow(window, VY_TEST_BINARY_DIR "/searcher_drag_into_converter.png");
}

} // namespace
