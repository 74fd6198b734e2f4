#include "searcher_drag_support.h"
#include "searcher_test_support.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "searcher/searcher_frame.h"
#include "searcher/searcher_icon_list.h"
#include "vyl/vy_ini_file.h"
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
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        if (!IconList::IsInitialized()) {
            IconList::InitializeIcons();
        }
        for (const char* script : {"velkaro.base.nut", "velkaro_searcher.class.nut"}) {
            const std::string from = std::string(VY_TEST_BINARY_DIR) + "/bin/" + script;
            ASSERT_TRUE(::CopyFileA(SearcherTest::WindowsPath(from).c_str(), app.PathOf(script).c_str(), FALSE));
        }
        MainFrame::SetScriptFolder(app.Root());
        VELKARO::SetSettingsFilePath(app.PathOf("searcher.ini"));
        for (const char* name : {"a.bms", "b.bms", "c.bms", "d.bms", "e.bms"}) {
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
        ASSERT_TRUE(PumpUntil([this] { return !frame->IsTaskRunning(); }, 60000));
        VyForm::PumpMessages();
        ASSERT_EQ(frame->GetList().GetItemCount(), 5) << ::testing::PrintToString(Names());
    }
    void TearDown() override
    {
        if (frame && ::IsWindow(frame->GetHandle())) {
            ::DestroyWindow(frame->GetHandle());
        }
        frame.reset();
        MSG message;
        while (::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        MainFrame::SetScriptFolder(std::string());
        VELKARO::SetSettingsFilePath(std::string());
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
        return -1;
    }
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
        rectangle.left = LVIR_LABEL;
        frame->GetList().SendMessage(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rectangle));
        return frame->GetList().ClientToScreen(POINT{rectangle.left + 20, (rectangle.top + rectangle.bottom) / 2});
    }
    // The frame starts the drag itself; it has begun once the drag loop holds the mouse: the
    // capture is no longer the list's own, which it takes while it waits for the threshold.
    void Drag(int row, const std::function<void()>& gesture)
    {
        std::atomic<bool> driven{false};
        const POINT start = RowPoint(row);
        HWND list = frame->GetList().GetHandle();
        const DWORD thread = ::GetCurrentThreadId();
        bool started = false;
        VyFunctionThread driver([&] {
            SearcherTest::PressDragAndRelease(
                start,
                [&] {
                    GUITHREADINFO info{};
                    info.cbSize = sizeof(info);
                    started = ::GetGUIThreadInfo(thread, &info) && info.hwndCapture && info.hwndCapture != list;
                    return started;
                },
                gesture);
            driven = true;
        });
        driver.Start();
        EXPECT_TRUE(PumpUntil([&] { return driven.load(); }, 20000));
        driver.Wait();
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
    const RECT area{frameArea.right + 40, frameArea.top, frameArea.right + 340, frameArea.top + 300};
    SearcherTest::DropProbe probe(area);
    ASSERT_TRUE(probe.WaitUntilReady()) << "the probe did not come up";
    const std::vector<std::string> before = Names();
    Drag(a, [&] {
        SearcherTest::Glide(RowPoint(a), POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 12);
        ::Sleep(300);
    });
    ASSERT_TRUE(probe.WaitUntilDone());
    EXPECT_EQ(probe.Result(), "file " + home.PathOf("a.bms") + "\n" + "file " + home.PathOf("b.bms") + "\n" +
                                  "private 00000000 00000000\n" + "formats 2\n");
    EXPECT_EQ(Names(), before);
}

} // namespace
