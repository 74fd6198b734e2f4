/*
 * Shows real message boxes and answers them from a thread timer. The timer callback polls for a
 * visible dialog on the current thread, records the dialog's rectangle, buttons, icon, owner and
 * caption into a Seen, and then posts the chosen button as a WM_COMMAND. ShowAnswering must set
 * the shared seenByTimer and answerByTimer before the modal call, because the callback reads them
 * from inside the box's loop. The tests check the buttons, text building, centring on an owner,
 * staying on screen at the left edge, that later windows keep their procedure, and that an owner's
 * exception ends the box.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"
#include "tests/support/vy_window_probe.h"

#include "vyl/vy_message_box.h"

#include <functional>
#include <stdexcept>
#include <string>

using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;

namespace {

// What the timer found of the box while it was shown.
struct Seen {
    HWND box = nullptr;
    RECT rectangle{};
    bool hasYes = false;
    bool hasNo = false;
    bool hasIcon = false;
    HWND owner = nullptr;
    std::string caption;
};

HWND FindBoxOfThisThread()
{
    return VyTest::FindThreadWindow(::GetCurrentThreadId(), &VyTest::IsVisibleDialog);
}

// Shared with AnswerTheBox, which receives no user data. ShowAnswering sets it before every show.
Seen* seenByTimer = nullptr;
UINT answerByTimer = IDOK;

// Timer procedure that runs inside the box's modal message loop and is dispatched by it.
VOID CALLBACK AnswerTheBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindBoxOfThisThread();
    if (!box) {
        return; // not shown yet: try at the next tick
    }
    ::KillTimer(nullptr, timer);
    Seen& seen = *seenByTimer;
    seen.box = box;
    ::GetWindowRect(box, &seen.rectangle);
    seen.hasYes = ::GetDlgItem(box, IDYES) != nullptr;
    seen.hasNo = ::GetDlgItem(box, IDNO) != nullptr;
    seen.hasIcon = ::GetDlgItem(box, 0x0440) != nullptr; // the box's icon control
    seen.owner = ::GetWindow(box, GW_OWNER);
    char caption[64] = {};
    ::GetWindowTextA(box, caption, sizeof(caption));
    seen.caption = caption;
    ::PostMessageA(box, WM_COMMAND, answerByTimer, 0);
}

// The timer has no window, so it belongs to this thread and the modal loop inside show dispatches
// its ticks. Each 20 ms tick retries until the box is visible.
int ShowAnswering(const std::function<int()>& show, Seen& seen, UINT answer)
{
    seenByTimer = &seen;
    answerByTimer = answer;
    ::SetTimer(nullptr, 0, 20, &AnswerTheBox);
    return show();
}

POINT Centre(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(VyMessageBox, YesNoWithTheErrorIconAnswersNo)
{
    VyMessageBoxWithType<MB_YESNO> box("Really?", "Question", MB_ICONERROR);
    // The template argument is the button type, so GetButtonType returns MB_YESNO, whose value is
    // 4.
    EXPECT_EQ(box.GetButtonType(), 4);
    Seen seen;
    EXPECT_EQ(ShowAnswering([&] { return box.Show(); }, seen, IDNO), IDNO);
    EXPECT_TRUE(seen.hasYes);
    EXPECT_TRUE(seen.hasNo);
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_EQ(seen.caption, "Question");
}

TEST(VyMessageBox, TextIsBuiltWithTheAppender)
{
    VyMessageBox box(MB_OK, "Line ", "Caption", MB_ICONINFORMATION);
    box.GetTextAppender() << 12 << " of " << std::string("20");
    box.AppendText(".");
    EXPECT_EQ(box.GetText(), "Line 12 of 20.");
    box.SetExtraFlags(MB_TOPMOST);
    EXPECT_EQ(box.GetExtraFlags(), MB_TOPMOST);
    Seen seen;
    EXPECT_EQ(ShowAnswering([&] { return box.Show(); }, seen, IDOK), IDOK);
}

class VyMessageBoxOwned : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.CreateTopLevel();
        owner.Show();
    }
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }
    TopPanel owner;
};

// Two boxes in a row must each be centred on the owner's rectangle within one pixel and be owned
// by it. Afterwards the owner must still be enabled.
TEST_F(VyMessageBoxOwned, IsCentredOnItsOwnerTwiceInARow)
{
    owner.SetPositionSize(500, 400, 500, 300);
    for (int round = 0; round < 2; ++round) {
        VyMessageBoxWithType<MB_OKCANCEL> box("Centred " + std::to_string(round), "Owned", 0);
        Seen seen;
        EXPECT_EQ(ShowAnswering([&] { return box.ShowFor(owner); }, seen, IDCANCEL), IDCANCEL);
        ASSERT_NE(seen.box, nullptr);
        POINT boxCentre = Centre(seen.rectangle);
        POINT ownerCentre = Centre(owner.GetRectangle());
        EXPECT_NEAR(boxCentre.x, ownerCentre.x, 1) << "round " << round;
        EXPECT_NEAR(boxCentre.y, ownerCentre.y, 1) << "round " << round;
        EXPECT_EQ(seen.owner, owner.GetHandle());
    }
    EXPECT_TRUE(owner.IsEnabled());
}

TEST_F(VyMessageBoxOwned, OwnerAtTheLeftEdgeKeepsTheBoxOnScreen)
{
    // A 60-pixel-wide owner at x 0 would centre the wider box partly off the left edge. The box
    // must instead start exactly at 0.
    owner.SetPositionSize(0, 300, 60, 200);
    VyMessageBoxWithType<MB_OK> box("A text long enough to make the box wider than its small owner", "Left", 0);
    Seen seen;
    ShowAnswering([&] { return box.ShowFor(owner); }, seen, IDOK);
    EXPECT_EQ(seen.rectangle.left, 0);
}

// After one owned box, a window created later on the same thread must still have
// VyWindow::WindowProcedure as its procedure. This shows that nothing set up for the box carries
// over to the next window.
TEST_F(VyMessageBoxOwned, NextWindowOfTheThreadIsLeftAlone)
{
    owner.SetPositionSize(500, 400, 500, 300);
    VyMessageBoxWithType<MB_OK> box("Once", "Owned", 0);
    Seen seen;
    ShowAnswering([&] { return box.ShowFor(owner); }, seen, IDOK);
    // A window created afterwards keeps the procedure of its class.
    TopPanel later;
    later.CreateTopLevel();
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(later.GetHandle(), GWLP_WNDPROC)),
              &VyWindow::WindowProcedure);
    ::DestroyWindow(later.GetHandle());
}

// The owner's timer handler throws from inside the box's modal loop. ShowFor must then close the
// box, pass the exception to the caller, leave the owner enabled and leave no WM_QUIT in the
// queue.
TEST_F(VyMessageBoxOwned, FailingOwnerHandlerEndsTheBoxAndReachesTheCaller)
{
    owner.RegisterSingleHandler(
        WM_TIMER,
        [this](WPARAM, LPARAM) -> WMResult {
            ::KillTimer(owner.GetHandle(), 7);
            throw std::invalid_argument("owner failed");
        },
        false);
    ::SetTimer(owner.GetHandle(), 7, 50, nullptr);
    VyMessageBoxWithType<MB_OK> box("Waiting", "Owned", 0);
    try {
        box.ShowFor(owner);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "owner failed");
    }
    EXPECT_EQ(FindBoxOfThisThread(), nullptr);
    EXPECT_TRUE(owner.IsEnabled());
    EXPECT_FALSE(VyWindowTest::HasQuitMessage());
}

} // namespace
