// The converter's main window under the display's own mouse: its owned script output window
// stays in front of it.
#include "mainstay/main_frame_test_support.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_window_probe.h"

#include "common_script/output_dialog.h"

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

} // namespace
