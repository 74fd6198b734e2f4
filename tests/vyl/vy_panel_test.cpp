/*
 * Drives panels with real messages to check how handlers run and how their answers combine.
 * Command and notify handlers registered for one id run in order until one answers Handled. A
 * TestPanel built with true sends unanswered commands on to its parent, while one built with false
 * answers Handled 0. Menu commands go to the menu's own handlers before the command table. The
 * sizing helpers rewrite the dragged rectangle in place, the typed adapters unpack WM_SIZE and
 * WM_SIZING, and the splitter tests drag the bar with mouse messages and check where the clamped
 * position puts both panes.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_control.h"
#include "vyl/vy_menu.h"
#include "vyl/vy_panel.h"
#include "vyl/vy_splitter_panel.h"

#include <string>
#include <vector>

using VyWindowTest::TestPanel;
using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;

namespace {

// A zero lParam means the command comes from no control.
LPARAM NoControl()
{
    return 0;
}

// Handlers for one id run in the order they were added. A NotHandled answer moves on to the next
// handler, and the first Handled answer ends the run, its value becoming the result. With the
// order swapped, the declining handler never runs.
TEST(VyPanelCommands, FirstHandledAnswerEndsTheRun)
{
    TopPanel panel;
    panel.CreateTopLevel();
    std::vector<int> calls;
    panel.AddCommandHandler(10, [&](int, HWND) {
        calls.push_back(1);
        return WMResult::NotHandled();
    });
    panel.AddCommandHandler(10, [&](int, HWND) {
        calls.push_back(2);
        return WMResult::Handled(7);
    });
    EXPECT_EQ(panel.SendMessage(WM_COMMAND, MAKEWPARAM(10, 0), NoControl()), 7);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    TopPanel swapped;
    swapped.CreateTopLevel();
    calls.clear();
    swapped.AddCommandHandler(10, [&](int, HWND) {
        calls.push_back(2);
        return WMResult::Handled(7);
    });
    swapped.AddCommandHandler(10, [&](int, HWND) {
        calls.push_back(1);
        return WMResult::NotHandled();
    });
    EXPECT_EQ(swapped.SendMessage(WM_COMMAND, MAKEWPARAM(10, 0), NoControl()), 7);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    ::DestroyWindow(panel.GetHandle());
    ::DestroyWindow(swapped.GetHandle());
}

TEST(VyPanelCommands, CodeAndControlReachTheHandler)
{
    TopPanel panel;
    panel.CreateTopLevel();
    VyPushButton button;
    // The button is created as child 301 of the panel, so its click reaches the panel as
    // WM_COMMAND with id 301 and BN_CLICKED.
    button.CreateWith(VyWindow::CreateParameter(&panel, 301));
    button.SetPositionSize(0, 0, 80, 24);
    int gotCode = -1;
    HWND gotControl = nullptr;
    panel.AddCommandHandler(301, [&](int code, HWND control) {
        gotCode = code;
        gotControl = control;
        return WMResult::Handled(0);
    });
    button.SendMessage(BM_CLICK, 0, 0);
    EXPECT_EQ(gotCode, BN_CLICKED);
    EXPECT_EQ(gotControl, button.GetHandle());
    gotCode = -1;
    // A high word of 0xFFFF must reach the handler as 65535, not as -1.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(301, 0xFFFF), 0);
    EXPECT_EQ(gotCode, 0xFFFF) << "the code is the unsigned high word";
    ::DestroyWindow(panel.GetHandle());
}

// The passing panel's handler declines, so the command goes on to the owner, whose handler runs
// and returns the result 3. The keeping panel has no handler for 20, yet it answers Handled 0
// without calling the owner.
TEST(VyPanelCommands, UnansweredGoesToTheParentOnlyWhenPassing)
{
    TopPanel owner;
    owner.CreateTopLevel();
    int ownerCalls = 0;
    owner.AddCommandHandler(20, [&](int, HWND) {
        ++ownerCalls;
        return WMResult::Handled(3);
    });
    TestPanel passing(true);
    passing.CreateWith(VyWindow::CreateParameter(&owner, 1));
    passing.AddCommandHandler(20, [](int, HWND) { return WMResult::NotHandled(); });
    EXPECT_EQ(passing.SendMessage(WM_COMMAND, MAKEWPARAM(20, 0), 0), 3);
    EXPECT_EQ(ownerCalls, 1);

    TestPanel keeping(false);
    keeping.CreateWith(VyWindow::CreateParameter(&owner, 2));
    WMResult answer = keeping.Dispatch(WM_COMMAND, MAKEWPARAM(20, 0), 0);
    EXPECT_EQ(answer.kind, WMResult::Kind::Handled);
    EXPECT_EQ(answer.value, 0);
    EXPECT_EQ(ownerCalls, 1);

    // A cleared list answers like an absent one.
    passing.ClearCommandHandlers(20);
    EXPECT_EQ(passing.CallCommandHandlers(20, 0, nullptr).kind, WMResult::Kind::PassToParent);
    ::DestroyWindow(owner.GetHandle());
}

// The handler is looked up by the control id 44. Once its list is cleared, the panel answers
// PassToParent.
TEST(VyPanelNotify, NotificationsByControlId)
{
    TopPanel panel;
    panel.CreateTopLevel();
    NMHDR header{};
    header.idFrom = 44;
    header.code = NM_CLICK;
    UINT gotCode = 0;
    panel.AddNotifyHandler(44, [&](NMHDR* h) {
        gotCode = h->code;
        return WMResult::Handled(11);
    });
    EXPECT_EQ(panel.SendMessage(WM_NOTIFY, 44, reinterpret_cast<LPARAM>(&header)), 11);
    EXPECT_EQ(gotCode, static_cast<UINT>(NM_CLICK));
    panel.ClearNotifyHandlers(44);
    EXPECT_EQ(panel.Dispatch(WM_NOTIFY, 44, reinterpret_cast<LPARAM>(&header)).kind, WMResult::Kind::PassToParent);
    ::DestroyWindow(panel.GetHandle());
}

class VyPanelMenuCommand : public ::testing::Test {
protected:
    // Position 0 has id 0 and position 1 has id 600. The handler for 600 also checks that menu
    // commands arrive with no control handle.
    void SetUp() override
    {
        panel.CreateTopLevel();
        menu.AppendItem(0, "zero");
        menu.AppendItem(600, "six hundred");
        panel.AddCommandHandler(600, [this](int code, HWND control) {
            commandCodes.push_back(code);
            EXPECT_EQ(control, nullptr);
            return WMResult::Handled(0);
        });
    }
    void TearDown() override { ::DestroyWindow(panel.GetHandle()); }
    // WM_MENUCOMMAND carries the position in wParam and the menu handle in lParam, the form a
    // notify-by-position menu sends.
    LRESULT Choose(int position)
    {
        return panel.SendMessage(WM_MENUCOMMAND, static_cast<WPARAM>(position),
                                 reinterpret_cast<LPARAM>(menu.GetHandle()));
    }

    TopPanel panel;
    VyMenu menu = VyMenu::CreateSubMenu(true);
    std::vector<int> commandCodes;
};

// A menu handler that declines still ends the dispatch with result 0, and the command table is
// skipped. Once the menu's handlers are removed, the same choice falls back to the entry's id 600
// with code 0.
TEST_F(VyPanelMenuCommand, MenuHandlersGetTheItemAndDecliningEndsThere)
{
    std::vector<int> positions;
    panel.AddMenuCommandHandler(menu, [&](VyMenuItem item) {
        EXPECT_EQ(item.GetMenuHandle(), menu.GetHandle());
        positions.push_back(item.GetIndex());
        return WMResult::NotHandled();
    });
    EXPECT_EQ(Choose(1), 0);
    EXPECT_EQ(positions, (std::vector<int>{1}));
    EXPECT_TRUE(commandCodes.empty()) << "the command table is not consulted";

    panel.RemoveMenuCommandHandlers(menu);
    Choose(1);
    EXPECT_EQ(commandCodes, (std::vector<int>{0}));
}

// Clearing keeps an empty handler list registered for the menu. Choices are then answered with 0
// and never reach the command table, unlike after the handlers are removed.
TEST_F(VyPanelMenuCommand, ClearedMenuSwallowsChoices)
{
    panel.ClearMenuCommandHandlers(menu);
    EXPECT_EQ(Choose(1), 0);
    EXPECT_TRUE(commandCodes.empty());
}

// Dragging the top-left corner of a 250 by 150 rectangle, below the 300 by 200 minimum, moves left
// to 400 and top to 300 while right and bottom stay fixed. The handler answers NotHandled, so
// default sizing goes on. A 400 by 300 rectangle comes back unchanged.
TEST(VyPanelSizing, MinimumSizedKeepsTheDraggedCornerOpposite)
{
    auto handler = VyPanel::MakeMinimumSizedHandler(300, 200);
    RECT rectangle{450, 350, 700, 500}; // 250 x 150, dragged by the top-left corner
    WMResult answer = handler(WMSZ_TOPLEFT, rectangle);
    EXPECT_EQ(answer.kind, WMResult::Kind::NotHandled);
    EXPECT_EQ(rectangle.right, 700);
    EXPECT_EQ(rectangle.bottom, 500);
    EXPECT_EQ(rectangle.right - rectangle.left, 300);
    EXPECT_EQ(rectangle.bottom - rectangle.top, 200);

    RECT large{0, 0, 400, 300};
    handler(WMSZ_BOTTOMRIGHT, large);
    EXPECT_EQ(large.right, 400);
    EXPECT_EQ(large.bottom, 300);
}

// The window is 300 by 200 at (100, 120). In a bottom-left drag, the height is kept: bottom
// becomes 120 + 200 = 320, left moves to 300 - 250 = 50 to hold the 250 minimum width, and top
// stays 50. In the vertical handler's top-right drag, right becomes 100 + 300 = 400 and top is
// raised to 250 - 100 = 150.
TEST(VyPanelSizing, OnlyHorizontalKeepsTheWindowsHeight)
{
    TopPanel panel;
    panel.CreateTopLevel();
    panel.SetPositionSize(100, 120, 300, 200);
    auto handler = panel.MakeCanChangeOnlyHorizontalHandlerWithMinimumWidth(250);
    RECT rectangle{100, 50, 300, 600};
    WMResult answer = handler(WMSZ_BOTTOMLEFT, rectangle);
    EXPECT_EQ(answer.kind, WMResult::Kind::Handled);
    EXPECT_EQ(rectangle.left, 50);
    EXPECT_EQ(rectangle.bottom, 320);
    EXPECT_EQ(rectangle.top, 50) << "only the dragged edge is pinned";

    auto vertical = panel.MakeCanChangeOnlyVerticalHandlerWithMinimumHeight(100);
    RECT tall{0, 200, 900, 250};
    vertical(WMSZ_TOPRIGHT, tall);
    EXPECT_EQ(tall.top, 150);
    EXPECT_EQ(tall.right, 400);
    ::DestroyWindow(panel.GetHandle());
}

// The WM_SIZE adapter unpacks lParam as unsigned words, so a width of 0xFFF0 stays positive. The
// WM_SIZING adapter passes the rectangle by reference, and WMSZ_RIGHT, whose value is 2, makes the
// handler set right to 200.
TEST(VyPanelTyped, SizeAndPaintAdapters)
{
    TopPanel panel;
    panel.CreateTopLevel();
    int type = -1, width = -1, height = -1;
    panel.RegisterWMSize(
        [&](int t, int w, int h) {
            type = t;
            width = w;
            height = h;
            return WMResult::Handled(0);
        },
        false);
    panel.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(0xFFF0, 20));
    EXPECT_EQ(type, SIZE_MAXIMIZED);
    EXPECT_EQ(width, 0xFFF0) << "unsigned words";
    EXPECT_EQ(height, 20);
    RECT sizing{0, 0, 10, 10};
    panel.RegisterWMSizing(
        [](int edge, RECT& r) {
            r.right = edge * 100;
            return WMResult::Handled(1);
        },
        false);
    EXPECT_EQ(panel.SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&sizing)), 1);
    EXPECT_EQ(sizing.right, 200);
    ::DestroyWindow(panel.GetHandle());
}

// ---- splitters ----

class VySplitterTest : public ::testing::Test {
protected:
    // Both panes are children of the splitter. The splitter is laid out at 200 by 100 only after
    // both panes are set.
    void SetUp() override
    {
        owner.CreateTopLevel();
        owner.Show();
        splitter.CreateWith(VyWindow::CreateParameter(&owner, 1));
        first.CreateWith(VyWindow::CreateParameter(&splitter, 2));
        second.CreateWith(VyWindow::CreateParameter(&splitter, 3));
        splitter.SetFirstPane(&first);
        splitter.SetSecondPane(&second);
        splitter.SetPositionSize(0, 0, 200, 100);
        splitter.Show();
    }
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }
    // Gives a pane's rectangle in its parent's client coordinates, built from its position and
    // size.
    static RECT InParent(const VyWindow& pane)
    {
        POINT corner = pane.GetPositionInParent();
        return {corner.x, corner.y, corner.x + pane.GetWidth(), corner.y + pane.GetHeight()};
    }

    TopPanel owner;
    // A bar width of 4 and a minimum of 24 for each pane, as the expected positions in the tests
    // show.
    VyVirticalSplitterPanel splitter{4, 24, 24};
    TestPanel first;
    TestPanel second;
};

// A press at x 2 hits the bar at position 0 and starts capture. Moving to x 10 gives 10 - 2 = 8,
// which is raised to 24. Releasing at x 199 gives 197, which is lowered to 172. On release, the
// first pane spans 0 to 172 and the second spans 176 to 200.
TEST_F(VySplitterTest, DragIsClampedAndMovesThePanesOnRelease)
{
    EXPECT_EQ(splitter.GetSplitterPosition(), 0);
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
    EXPECT_TRUE(splitter.IsCapturing());
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 50));
    EXPECT_EQ(splitter.GetSplitterPosition(), 24) << "10 - 2, raised to the first minimum";
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(199, 50));
    EXPECT_FALSE(splitter.IsCapturing());
    EXPECT_EQ(splitter.GetSplitterPosition(), 172) << "200 - 4 - 24";
    RECT left = InParent(first);
    RECT right = InParent(second);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.right, 172);
    EXPECT_EQ(left.bottom, 100);
    EXPECT_EQ(right.left, 176);
    EXPECT_EQ(right.right, 200);
}

// With the bar at 100, a press at x 50 misses it, so no drag starts and the position stays the
// same.
TEST_F(VySplitterTest, PressOutsideTheBarDoesNotCapture)
{
    splitter.SetSplitterPosition(100);
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    EXPECT_FALSE(splitter.IsCapturing());
    EXPECT_EQ(splitter.GetSplitterPosition(), 100);
}

// SetSplitterPosition stores 1000 as given, even in a 200-wide splitter. The next WM_SIZE lays the
// panes out from that value: the first pane reaches 1000 and the second starts at 1004.
TEST_F(VySplitterTest, StoredPositionIsNotClamped)
{
    splitter.SetSplitterPosition(1000);
    EXPECT_EQ(splitter.GetSplitterPosition(), 1000);
    splitter.SendMessage(WM_SIZE, 0, 0);
    RECT left = InParent(first);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.right, 1000);
    EXPECT_EQ(InParent(second).left, 1004);
}

// At 40 wide, the upper bound 40 - 4 - 24 = 12 is below the first minimum of 24. The expected
// results show the upper bound wins, so both 30 and -5 clamp to 12.
TEST_F(VySplitterTest, NarrowSplitterClampsBelowTheFirstMinimum)
{
    splitter.SetPositionSize(0, 0, 40, 100);
    EXPECT_EQ(splitter.ClampPosition(30), 40 - 4 - 24);
    EXPECT_EQ(splitter.ClampPosition(-5), 12);
}

// The horizontal splitter measures along its height and takes the y word of the mouse lParam.
// MakeRectangle takes the along pair first, so (1, 2, 3, 4) gives top 1, bottom 2, left 3 and
// right 4. Clamping uses the height of 120: 120 - 6 - 20 = 94.
TEST(VySplitterHorizontal, WorksOnTheVerticalAxis)
{
    TopPanel owner;
    owner.CreateTopLevel();
    VyHorizontalSplitterPanel splitter(6, 10, 20);
    splitter.CreateWith(VyWindow::CreateParameter(&owner, 1));
    splitter.SetPositionSize(0, 0, 300, 120);
    EXPECT_EQ(splitter.GetAlongLength(), 120);
    EXPECT_EQ(splitter.GetAcrossLength(), 300);
    EXPECT_EQ(splitter.GetCoordinate(MAKELPARAM(5, 77)), 77);
    RECT r = splitter.MakeRectangle(1, 2, 3, 4);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 2);
    EXPECT_EQ(splitter.ClampPosition(1000), 120 - 6 - 20);
    ::DestroyWindow(owner.GetHandle());
}

} // namespace
