// The converter's main window under the display's own mouse: its owned script output window
// stays in front of it.
#include "mainstay/main_frame_test_support.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_window_probe.h"

#include "common_script/output_dialog.h"
#include "dialogs/parameter_sheet_user.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_thread.h"

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>

namespace {

using VELKARO::Mainstay::MainFrame;
namespace Command = VELKARO::Mainstay::Command;

class MainWindowRealInputTest : public MainFrameTest::MainWindowTest {
protected:
    // A point of the main window's list that the output window does not cover.
    POINT UncoveredPointOfTheList(HWND output)
    {
        RECT list{}, covered{};
        ::GetWindowRect(frame->GetList().GetHandle(), &list);
        ::GetWindowRect(output, &covered);
        for (const POINT point : {POINT{list.left + 10, list.bottom - 10}, POINT{list.right - 10, list.bottom - 10},
                                  POINT{list.left + 10, list.top + 30}, POINT{list.right - 10, list.top + 30}}) {
            if (!::PtInRect(&covered, point)) {
                return point;
            }
        }
        return POINT{list.left + 10, list.bottom - 10};
    }

    void PumpFor(DWORD milliseconds)
    {
        VyWindowTest::PumpUntil([] { return false; }, milliseconds);
    }
};

TEST_F(MainWindowRealInputTest, TheOutputWindowStaysInFrontOfTheMainWindow)
{
    MainFrame& window = Open();
    window.SetPositionSize(60, 60, 700, 500);
    Command(Command::ShowOutput);
    const HWND output = window.GetOutputDialog().GetHandle();
    ASSERT_TRUE(VyWindowTest::PumpUntil([&] { return ::IsWindowVisible(output) != FALSE; }));
    PumpFor(300);
    EXPECT_TRUE(VyTest::IsAbove(output, window.GetHandle())) << "after showing";

    VyTest::ClickAt(UncoveredPointOfTheList(output));
    PumpFor(500);
    EXPECT_EQ(::GetForegroundWindow(), window.GetHandle()) << "the click activated the main window";
    EXPECT_TRUE(VyTest::IsAbove(output, window.GetHandle())) << "after a click on the main window";

    // Showing it again puts it in front of every window of the program.
    Command(Command::ShowOutput);
    PumpFor(300);
    EXPECT_TRUE(VyTest::IsAbove(output, window.GetHandle())) << "after showing it again";
    EXPECT_EQ(VyTest::FindVisibleWindowOf(::GetCurrentProcessId(), [](HWND) { return true; }), output);
}

// The list has the keyboard at start, after a dialog or a message box has closed and after
// another window was in front: Down moves the selection and Enter opens the entry dialog, with
// no click on the list first.
TEST_F(MainWindowRealInputTest, TheListHasTheKeyboardFocusWheneverTheWindowIsActive)
{
    MainFrame& window = Open();
    window.SetPositionSize(60, 60, 700, 500);
    const char* const names[] = {"a.bms", "b.bms", "c.bms", "d.bms", "e.bms", "f.bms"};
    for (const char* name : names) {
        window.AddEntry(WriteChart(name, name, "someone"));
    }
    window.GetList().GetItem(0).SetFocused(true);
    window.GetList().GetItem(0).SetSelected(true);
    PumpFor(300);
    const HWND list = window.GetList().GetHandle();
    const DWORD thread = ::GetCurrentThreadId();
    // A user at the screen ends what came up with Escape.
    std::atomic<bool> cameUp{false};
    auto escapeFrom = [thread, &cameUp](const std::function<bool(HWND)>& match) {
        cameUp = false;
        return std::make_unique<VyFunctionThread>([thread, match, &cameUp] {
            HWND dialog = VyTest::WaitForThreadDialog(thread, match, 10000);
            if (dialog) {
                cameUp = true;
                ::Sleep(300);
                VyTest::PressKey(VK_ESCAPE);
                VyTest::WaitUntil([dialog] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, 5000);
            }
        });
    };
    VyForm other;
    other.CreateTopLevel();
    other.SetPositionSize(500, 300, 300, 200);
    struct Step {
        const char* name;
        std::function<void()> away;
    };
    // Enter opens the entry dialog of the selected row, which the user closes again.
    auto enterOpensTheEntryDialog = [&] {
        const std::string title = VELKARO::StringTable::Entry::Title.GetString();
        auto user = escapeFrom([title](HWND w) { return VyTest::TextOf(w) == title; });
        user->Start();
        VyTest::PressKey(VK_RETURN);
        VyWindowTest::PumpUntil([&] { return false; }, 1500);
        user->Wait();
        EXPECT_TRUE(cameUp) << "Enter opened the entry dialog";
    };
    const Step steps[] = {
        {"at start", [] {}},
        {"after a message box",
         [&] {
             auto user = escapeFrom([](HWND w) { return ::GetDlgItem(w, 0xFFFF) != nullptr; });
             user->Start();
             window.PostMessage(WM_COMMAND, MAKEWPARAM(Command::DeleteAllEntries, 0), 0);
             VyWindowTest::PumpUntil([&] { return false; }, 1500);
             user->Wait();
             EXPECT_TRUE(cameUp) << "the question came up";
         }},
        {"after the entry dialog that Enter opened", enterOpensTheEntryDialog},
        {"after another window was in front",
         [&] {
             other.Show();
             other.SetForeground();
             PumpFor(300);
             ASSERT_EQ(::GetForegroundWindow(), other.GetHandle());
             // Back by a click on the status bar, which takes no focus itself.
             const RECT bar = window.GetStatusBar().GetRectangle();
             VyTest::ClickAt(POINT{bar.left + 100, (bar.top + bar.bottom) / 2});
         }},
        {"after the entry dialog that Enter opened once the window was back", enterOpensTheEntryDialog},
    };
    int expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.away();
        PumpFor(400);
        ASSERT_EQ(window.GetList().GetItemCount(), static_cast<int>(std::size(names)));
        EXPECT_EQ(::GetForegroundWindow(), window.GetHandle());
        EXPECT_EQ(VyTest::KeyboardFocus(), list);
        VyTest::PressKey(VK_DOWN);
        PumpFor(300);
        EXPECT_EQ(window.GetList().GetSelectedIndices(), std::vector<int>{++expected});
    }
    // The selected row shows the focus colour, not the grey of a list without the keyboard.
    VyScreenshot::SaveWindow(window.GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/main_window_keyboard.png");
    other.Hide();
    ::DestroyWindow(other.GetHandle());
}

} // namespace
