/*
 * Drives real windows on the test display through VyWindow: creation, the registry that maps a
 * handle to its object, dispatch through single handlers, subclassing, geometry and state, and the
 * exceptions raised when a system call fails. A handler returns a WMResult, and its kind decides
 * the next step. Handled ends dispatch with its value. NotHandled falls back to the default or
 * previous procedure of the receiving window. PassToParent hands the same arguments to each
 * ancestor in turn. A handler registered with chaining runs before the one it replaces and falls
 * back to it when it declines.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_control.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_font.h"
#include "vyl/vy_window.h"

#include <string>
#include <vector>

using VyWindowTest::TestPanel;
using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;
using Kind = WMResult::Kind;

namespace {

// A private message number that no window class answers by itself, so the default procedure
// returns 0 for it.
const UINT Probe = WM_USER + 17;

TEST(VyWindowCreate, RegistersTheObjectAndGivesTheDefaultFont)
{
    TopPanel panel;
    panel.CreateTopLevel();
    ASSERT_NE(panel.GetHandle(), nullptr);
    EXPECT_EQ(VyWindow::FindObject(panel.GetHandle()), &panel);
    // A panel's default procedure keeps no font; a control shows what it was given.
    VyLabel label;
    // CreateParameter carries the parent object and the child's control ID.
    label.CreateWith(VyWindow::CreateParameter(&panel, 3));
    EXPECT_EQ(reinterpret_cast<HFONT>(label.SendMessage(WM_GETFONT, 0, 0)), VyFont::GetDefaultFont().GetHandle());
    HWND handle = panel.GetHandle();
    ::DestroyWindow(handle);
    EXPECT_EQ(VyWindow::FindObject(handle), &panel) << "the object, not the window, owns the entry";
}

TEST(VyWindowCreate, ChildOfAParentGetsWsChildAndItsId)
{
    TopPanel parent;
    parent.CreateTopLevel();
    TestPanel child;
    // WithGroup(true) adds WS_GROUP, and having a parent adds WS_CHILD; the child also takes the
    // parent's instance.
    child.CreateWith(VyWindow::CreateParameter(&parent, 42).WithGroup(true));
    LONG_PTR style = ::GetWindowLongPtrA(child.GetHandle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_GROUP);
    EXPECT_EQ(::GetDlgCtrlID(child.GetHandle()), 42);
    EXPECT_EQ(::GetParent(child.GetHandle()), parent.GetHandle());
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetInstance(), parent.GetInstance());
    ::DestroyWindow(parent.GetHandle());
}

TEST(VyWindowCreate, RefusedByItsClassDestroysTheWindowQuietly)
{
    bool sawDestroy = false;
    TopPanel panel;
    // A creation hook that returns false makes creation fail after the window exists. The
    // WM_DESTROY handler registered inside the hook still sees the destruction, and CreateTopLevel
    // returns without raising and leaves the handle null.
    panel.created = [&](TestPanel& self) {
        self.RegisterSingleHandler(
            WM_DESTROY,
            [&](WPARAM, LPARAM) {
                sawDestroy = true;
                return WMResult::Handled(0);
            },
            false);
        return false;
    };
    EXPECT_NO_THROW(panel.CreateTopLevel());
    EXPECT_EQ(panel.GetHandle(), nullptr);
    EXPECT_TRUE(sawDestroy);
}

TEST(VyWindowCreate, RefusedWindowLeavesNoRegistryEntry)
{
    HWND seen = nullptr;
    TopPanel panel;
    // The hook runs with a live handle; after the refusal, that handle is neither a window nor a
    // registry key.
    panel.created = [&](TestPanel& self) {
        seen = self.GetHandle();
        return false;
    };
    panel.CreateTopLevel();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(VyWindow::FindObject(seen), nullptr);
    EXPECT_FALSE(::IsWindow(seen));
}

TEST(VyWindowCreate, DestroyingTheObjectRemovesItsEntry)
{
    HWND handle;
    {
        TopPanel panel;
        panel.CreateTopLevel();
        handle = panel.GetHandle();
        EXPECT_EQ(VyWindow::FindObject(handle), &panel);
    }
    EXPECT_EQ(VyWindow::FindObject(handle), nullptr);
    // The window outlives its object and gets the default procedure.
    EXPECT_TRUE(::IsWindow(handle));
    EXPECT_EQ(::SendMessageA(handle, Probe, 0, 0), 0);
    ::DestroyWindow(handle);
}

TEST(VyExtraordinarilyWindow, IsNeverEnteredAndRemovesNothing)
{
    TopPanel panel;
    panel.CreateTopLevel();
    {
        // The wrapper only adopts an existing handle: it has no class name, and destroying it must
        // not remove the panel's entry.
        VyExtraordinarilyWindow wrapper(panel.GetHandle());
        EXPECT_EQ(wrapper.GetHandle(), panel.GetHandle());
        EXPECT_EQ(wrapper.GetClassName(), nullptr);
    }
    EXPECT_EQ(VyWindow::FindObject(panel.GetHandle()), &panel);
    EXPECT_EQ(VyWindow::GetDesktop().GetHandle(), ::GetDesktopWindow());
    // GetNullOwner wraps a null handle, for use as the owner of an unowned window.
    EXPECT_EQ(VyWindow::GetNullOwner().GetHandle(), nullptr);
    ::DestroyWindow(panel.GetHandle());
}

// ---- dispatch ----

TEST(VyWindowDispatch, HandledAnswerIsTheProcedureResult)
{
    TopPanel panel;
    panel.CreateTopLevel();
    WPARAM gotW = 0;
    LPARAM gotL = 0;
    panel.RegisterSingleHandler(
        Probe,
        [&](WPARAM w, LPARAM l) {
            gotW = w;
            gotL = l;
            return WMResult::Handled(42);
        },
        false);
    // SendMessage returns the Handled value, and both parameters arrive unchanged, including a
    // negative LPARAM.
    EXPECT_EQ(panel.SendMessage(Probe, 7, -9), 42);
    EXPECT_EQ(gotW, 7u);
    EXPECT_EQ(gotL, -9);
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyWindowDispatch, PassToParentWithoutParentRunsTheDefaultProcedure)
{
    TopPanel panel;
    panel.CreateTopLevel();
    // With no ancestor to pass to, PassToParent ends in the default procedure, which stores the
    // text.
    panel.RegisterSingleHandler(WM_SETTEXT, [](WPARAM, LPARAM) { return WMResult::PassToParent(); }, false);
    panel.SetText("from the default procedure");
    EXPECT_EQ(panel.GetText(), "from the default procedure");
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyWindowDispatch, PassToParentWalksAncestorsWithTheSameArguments)
{
    TopPanel grandparent;
    grandparent.CreateTopLevel();
    TestPanel parent;
    parent.CreateWith(VyWindow::CreateParameter(&grandparent, 1));
    TestPanel child;
    child.CreateWith(VyWindow::CreateParameter(&parent, 2));
    std::vector<std::string> order;
    child.RegisterSingleHandler(
        Probe,
        [&](WPARAM, LPARAM) {
            order.push_back("child");
            return WMResult::PassToParent();
        },
        false);
    parent.RegisterSingleHandler(
        Probe,
        [&](WPARAM, LPARAM) {
            order.push_back("parent");
            return WMResult::PassToParent();
        },
        false);
    WPARAM gotW = 0;
    LPARAM gotL = 0;
    grandparent.RegisterSingleHandler(
        Probe,
        [&](WPARAM w, LPARAM l) {
            order.push_back("grandparent");
            gotW = w;
            gotL = l;
            return WMResult::Handled(5);
        },
        false);
    // Each PassToParent moves one level up with the original wParam and lParam, until the
    // grandparent answers 5.
    EXPECT_EQ(child.SendMessage(Probe, 3, 4), 5);
    EXPECT_EQ(order, (std::vector<std::string>{"child", "parent", "grandparent"}));
    EXPECT_EQ(gotW, 3u);
    EXPECT_EQ(gotL, 4);
    ::DestroyWindow(grandparent.GetHandle());
}

TEST(VyWindowDispatch, FinalDefaultProcedureUsesTheReceivingWindow)
{
    TopPanel parent;
    parent.CreateTopLevel();
    parent.SetText("parent");
    TestPanel child;
    child.CreateWith(VyWindow::CreateParameter(&parent, 1));
    child.RegisterSingleHandler(WM_SETTEXT, [](WPARAM, LPARAM) { return WMResult::PassToParent(); }, false);
    // The parent declines, and the default procedure then runs for the child, which received the
    // message. That sets the child's text and leaves the parent's unchanged.
    parent.RegisterSingleHandler(WM_SETTEXT, [](WPARAM, LPARAM) { return WMResult::NotHandled(); }, false);
    child.SetText("child");
    EXPECT_EQ(child.GetText(), "child");
    EXPECT_EQ(parent.GetText(), "parent");
    ::DestroyWindow(parent.GetHandle());
}

// One chaining scenario: whether the newer handler chains onto the older one, what each returns,
// which handlers must run, and the result Dispatch must give.
struct ChainCase {
    const char* name;
    bool chain;
    Kind olderKind;
    Kind newerKind;
    std::vector<std::string> expectedCalls;
    Kind expectedKind;
    LRESULT expectedValue;
};

void PrintTo(const ChainCase& chainCase, std::ostream* stream)
{
    *stream << chainCase.name;
}

class VyWindowChain : public ::testing::TestWithParam<ChainCase> {
};

TEST_P(VyWindowChain, RunsHandlersInTheirOrder)
{
    const ChainCase& c = GetParam();
    // Dispatch is called directly, so the panel needs no window for these cases.
    TopPanel panel;
    std::vector<std::string> calls;
    panel.RegisterSingleHandler(
        Probe,
        [&](WPARAM, LPARAM) {
            calls.push_back("older");
            // The values 1 and 2 show which handler's answer Dispatch returned.
            return WMResult{c.olderKind, 1};
        },
        false);
    panel.RegisterSingleHandler(
        Probe,
        [&](WPARAM, LPARAM) {
            calls.push_back("newer");
            return WMResult{c.newerKind, 2};
        },
        c.chain);
    WMResult result = panel.Dispatch(Probe, 0, 0);
    EXPECT_EQ(calls, c.expectedCalls);
    EXPECT_EQ(result.kind, c.expectedKind);
    EXPECT_EQ(result.value, c.expectedValue);
}

// Without chaining, the newer handler replaces the older one outright. With chaining, the older
// handler runs only when the newer one returns NotHandled. PassToParent from the newer handler
// returns at once, so the older handler does not run.
INSTANTIATE_TEST_SUITE_P(
    Cases, VyWindowChain,
    ::testing::Values(
        ChainCase{"ReplacedWithoutChain", false, Kind::Handled, Kind::NotHandled, {"newer"}, Kind::NotHandled, 0},
        ChainCase{"NewerAnswersFirst", true, Kind::Handled, Kind::Handled, {"newer"}, Kind::Handled, 2},
        ChainCase{
            "NewerDeclinesOlderAnswers", true, Kind::Handled, Kind::NotHandled, {"newer", "older"}, Kind::Handled, 1},
        ChainCase{"BothDecline", true, Kind::NotHandled, Kind::NotHandled, {"newer", "older"}, Kind::NotHandled, 0},
        ChainCase{"NewerPassesToParent", true, Kind::Handled, Kind::PassToParent, {"newer"}, Kind::PassToParent, 2}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST(VyWindowChainStack, MostRecentFirstAndEmptyOlderDeclines)
{
    TopPanel panel;
    std::vector<int> calls;
    // Chained onto nothing: a plain insertion.
    for (int i = 1; i <= 3; ++i) {
        // The first registration has nothing to chain onto, and each later one runs before the
        // previous ones, so the calls come out as 3, 2, 1.
        panel.RegisterSingleHandler(
            Probe,
            [&calls, i](WPARAM, LPARAM) {
                calls.push_back(i);
                return WMResult::NotHandled();
            },
            true);
    }
    EXPECT_EQ(panel.Dispatch(Probe, 0, 0).kind, WMResult::Kind::NotHandled);
    EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));

    TopPanel other;
    // An empty Handler is stored as the older one. When the newer handler declines, this empty
    // handler answers NotHandled with value 0 instead of being called.
    other.RegisterSingleHandler(Probe, VyWindow::Handler(), false);
    other.RegisterSingleHandler(Probe, [](WPARAM, LPARAM) { return WMResult::NotHandled(); }, true);
    WMResult result = other.Dispatch(Probe, 0, 0);
    EXPECT_EQ(result.kind, WMResult::Kind::NotHandled);
    EXPECT_EQ(result.value, 0);
    // After unregistering, no handler is stored for Probe.
    other.UnregisterSingleHandler(Probe);
    EXPECT_FALSE(other.GetSingleHandler(Probe));
}

TEST(VyWindowDispatch, HandlerMayReplaceItselfWhileRunning)
{
    TopPanel panel;
    panel.CreateTopLevel();
    panel.RegisterSingleHandler(
        Probe,
        [&panel](WPARAM, LPARAM) {
            // Replacing the running handler from inside itself is allowed: the first send still
            // returns 1 from the old body, and the second send reaches the new handler.
            panel.RegisterSingleHandler(Probe, [](WPARAM, LPARAM) { return WMResult::Handled(2); }, false);
            return WMResult::Handled(1);
        },
        false);
    EXPECT_EQ(panel.SendMessage(Probe, 0, 0), 1);
    EXPECT_EQ(panel.SendMessage(Probe, 0, 0), 2);
    ::DestroyWindow(panel.GetHandle());
}

using VyTestEdit = VyEdit;

TEST(VyWindowSubclass, UnansweredMessagesReachThePreviousProcedure)
{
    TopPanel parent;
    parent.CreateTopLevel();
    VyTestEdit edit;
    edit.CreateWith(VyWindow::CreateParameter(&parent, 5));
    // Subclass registers the existing edit under its object and routes its messages through the
    // handlers first.
    edit.Subclass();
    EXPECT_EQ(VyWindow::FindObject(edit.GetHandle()), &edit);
    edit.RegisterSingleHandler(Probe, [](WPARAM, LPARAM) { return WMResult::Handled(9); }, false);
    // A declined WM_SETTEXT still reaches the edit's own procedure, so the text is stored.
    edit.RegisterSingleHandler(WM_SETTEXT, [](WPARAM, LPARAM) { return WMResult::NotHandled(); }, false);
    EXPECT_EQ(edit.SendMessage(Probe, 0, 0), 9);
    edit.SetText("typed");
    EXPECT_EQ(edit.GetText(), "typed");
    // No handler at all: the edit's own procedure answers.
    EXPECT_EQ(edit.SendMessage(WM_GETTEXTLENGTH, 0, 0), 5);
    ::DestroyWindow(parent.GetHandle());
}

// ---- geometry, text and state ----

TEST(VyWindowText, EmptyTextIsEmptyString)
{
    TopPanel panel;
    panel.CreateTopLevel();
    EXPECT_EQ(panel.GetText(), "");
    panel.SetText("abc");
    EXPECT_EQ(panel.GetTextLength(), 3);
    EXPECT_EQ(panel.GetText(), "abc");
    ::DestroyWindow(panel.GetHandle());
}

// A reference rectangle, the panel's size, and the top-left corner the panel must reach after
// MoveToCenterOf.
struct CentreCase {
    const char* name;
    RECT other;
    int width;
    int height;
    POINT expected;
};

void PrintTo(const CentreCase& centreCase, std::ostream* stream)
{
    *stream << centreCase.name;
}

class VyWindowCentre : public ::testing::TestWithParam<CentreCase> {
};

TEST_P(VyWindowCentre, KeepsInsideTheDesktop)
{
    const CentreCase& c = GetParam();
    RECT desktop = VyWindow::GetDesktop().GetRectangle();
    // Cases are written for the test display's desktop.
    ASSERT_EQ(desktop.right, 1280);
    ASSERT_EQ(desktop.bottom, 1024);
    TopPanel other;
    other.CreateTopLevel();
    other.SetRectangle(c.other);
    TopPanel panel;
    panel.CreateTopLevel();
    // Any size, also one larger than the desktop.
    panel.RegisterSingleHandler(
        WM_GETMINMAXINFO,
        [](WPARAM, LPARAM l) {
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            info->ptMinTrackSize = {1, 1};
            info->ptMaxTrackSize = {4000, 4000};
            return WMResult::Handled(0);
        },
        false);
    panel.SetPositionSize(10, 10, c.width, c.height);
    panel.MoveToCenterOf(other);
    EXPECT_EQ(panel.GetPosition().x, c.expected.x);
    EXPECT_EQ(panel.GetPosition().y, c.expected.y);
    EXPECT_EQ(panel.GetWidth(), c.width);
    EXPECT_EQ(panel.GetHeight(), c.height);
    ::DestroyWindow(other.GetHandle());
    ::DestroyWindow(panel.GetHandle());
}

// Each case centres the panel on the reference rectangle and then keeps it on the desktop. Middle:
// centre (300,250) minus half of 200x100 gives (200,200). RightEdge: x = 1300-150 = 1150 is pulled
// back to 1280-300 = 980. LeftOfHalfTheWidth: (-100,-50) is pushed to (0,0). BottomEdge: y =
// 1025-100 = 925 is pulled up to 1024-200 = 824. WiderThanTheDesktop: the right-edge rule wins and
// gives x = -120, with y = 50-25 = 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, VyWindowCentre,
    ::testing::Values(CentreCase{"Middle", {100, 100, 500, 400}, 200, 100, {200, 200}},
                      CentreCase{"RightEdge", {1200, 100, 1400, 300}, 300, 100, {980, 150}},
                      CentreCase{"LeftOfHalfTheWidth", {0, 0, 100, 100}, 300, 200, {0, 0}},
                      CentreCase{"BottomEdge", {100, 950, 300, 1100}, 100, 200, {150, 824}},
                      CentreCase{"WiderThanTheDesktop", {1000, 0, 1280, 100}, 1400, 50, {-120, 25}}),
    [](const ::testing::TestParamInfo<CentreCase>& info) { return std::string(info.param.name); });

TEST(VyWindowGeometry, ClientSizeFollowsTheClassStyles)
{
    TopPanel panel;
    panel.CreateTopLevel();
    // The requested size applies to the client area, so the outer window grows by its caption and
    // borders.
    panel.SetClientSize(300, 200, false);
    EXPECT_EQ(panel.GetClientSize(), (std::pair<int, int>{300, 200}));
    EXPECT_EQ(panel.GetClientWidth(), 300);
    EXPECT_EQ(panel.GetClientHeight(), 200);
    POINT offset = panel.GetClientOffset();
    EXPECT_GT(offset.y, 0) << "the caption lies above the client area";
    POINT screen = panel.ClientToScreen({0, 0});
    // ClientToScreen and ScreenToClient are inverses: the client origin lies at the window
    // position plus the client offset.
    EXPECT_EQ(screen.x, panel.GetPosition().x + offset.x);
    EXPECT_EQ(panel.ScreenToClient(screen).x, 0);
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyWindowRedraw, ComesBackWhenTheFunctionRaises)
{
    TopPanel panel;
    panel.CreateTopLevel();
    panel.Show();
    bool visibleInside = true;
    // StopRedraw must turn redrawing back on even when its function throws, which restores
    // visibility afterwards.
    EXPECT_THROW(panel.StopRedraw([&] {
        // WM_SETREDRAW FALSE takes the visible bit away while it lasts.
        visibleInside = panel.IsVisible();
        throw std::runtime_error("inside");
    }),
                 std::runtime_error);
    EXPECT_FALSE(visibleInside);
    EXPECT_TRUE(panel.IsVisible());
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyWindowState, ShowHideEnableAndLongPointers)
{
    TopPanel panel;
    panel.CreateTopLevel();
    EXPECT_FALSE(panel.IsVisible());
    panel.Show();
    EXPECT_TRUE(panel.IsVisible());
    panel.Hide();
    EXPECT_FALSE(panel.IsVisible());
    panel.SetEnabled(false);
    EXPECT_FALSE(panel.IsEnabled());
    panel.SetEnabled(true);
    EXPECT_TRUE(panel.IsEnabled());
    panel.SetWindowLongPtrA(GWLP_USERDATA, 1234);
    EXPECT_EQ(panel.GetWindowLongPtrA(GWLP_USERDATA), 1234);
    // The panel's class is registered with exactly these class styles.
    EXPECT_EQ(panel.GetClassLongPtrA(GCL_STYLE), static_cast<uint64_t>(CS_HREDRAW | CS_VREDRAW));
    panel.SetCapture();
    EXPECT_TRUE(panel.IsCapturing());
    VyWindow::ReleaseCapture();
    EXPECT_FALSE(panel.IsCapturing());
    WINDOWPLACEMENT placement{};
    panel.GetWindowPlacement(placement);
    // The length comes back as sizeof(WINDOWPLACEMENT), 44 bytes.
    EXPECT_EQ(placement.length, 44u);
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyWindowShowCommands, NamesAndValuesBothWays)
{
    const auto& table = VyWindow::GetShowCommandTable();
    // The values are those of the system's SW_ show commands from HIDE to FORCE_MINIMIZE, and the
    // loop checks each name against each value in both directions.
    const std::pair<const char*, int> expected[] = {
        {"HIDE", 0}, {"SHOW_RESTORED", 1}, {"SHOW_MINIMIZED", 2}, {"MAXIMIZE", 3},
        {"SHOW_RESTORED_NO_ACTIVATE", 4}, {"SHOW", 5}, {"MINIMIZE", 6}, {"SHOW_MINIMIZED_NO_ACTIVE", 7},
        {"SHOW_NO_ACTIVE", 8}, {"RESTORE", 9}, {"SHOW_DEFAULT", 10}, {"FORCE_MINIMIZE", 11},
    };
    EXPECT_EQ(table.GetNameToValue().size(), 12u);
    for (const auto& entry : expected) {
        EXPECT_EQ(table.GetValue(entry.first), entry.second) << entry.first;
        EXPECT_EQ(table.GetName(entry.second), entry.first);
    }
}

// ---- failures ----

struct FailureCase {
    // One wrapper call that must fail, the system function name the exception must carry, and the
    // value GetLine must report for that call.
    const char* name;
    std::function<void(const VyWindow&)> operation;
    const char* apiName;
    uint32_t line;
};

void PrintTo(const FailureCase& failureCase, std::ostream* stream)
{
    *stream << failureCase.name;
}

class VyWindowFailure : public ::testing::TestWithParam<FailureCase> {
};

TEST_P(VyWindowFailure, RaisesWithApiNameFileLineAndCode)
{
    // A handle that names no window.
    VyExtraordinarilyWindow gone(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7ff0)));
    try {
        // Every operation on this handle must raise a VyWindowsSystemCallException with
        // ERROR_INVALID_WINDOW_HANDLE.
        GetParam().operation(gone);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), GetParam().apiName);
        EXPECT_STREQ(e.GetFileName(), "vy_window");
        EXPECT_EQ(e.GetLine(), GetParam().line);
        EXPECT_EQ(e.GetErrorNumber(), ERROR_INVALID_WINDOW_HANDLE);
    }
}

// Several wrappers fail inside a different system call than their own name suggests: GetWidth in
// GetWindowRect, GetClientSize in GetClientRect, SetPositionSize in MoveWindow, and BringToTop and
// SetTopMost in SetWindowPos.
INSTANTIATE_TEST_SUITE_P(
    Cases, VyWindowFailure,
    ::testing::Values(
        FailureCase{"PostMessage", [](const VyWindow& w) { w.PostMessage(WM_USER, 0, 0); }, "::PostMessage", 372},
        FailureCase{"GetWindowLongPtr", [](const VyWindow& w) { w.GetWindowLongPtrA(GWL_STYLE); },
                    "::GetWindowLongPtr", 386},
        FailureCase{"SetWindowLongPtr", [](const VyWindow& w) { w.SetWindowLongPtrA(GWLP_USERDATA, 1); },
                    "::SetWindowLongPtr", 399},
        FailureCase{"GetClassLongPtr", [](const VyWindow& w) { w.GetClassLongPtrA(GCL_STYLE); },
                    "::GetClassLongPtr", 413},
        FailureCase{"GetWindowRect", [](const VyWindow& w) { w.GetWidth(); }, "::GetWindowRect", 472},
        FailureCase{"GetClientRect", [](const VyWindow& w) { w.GetClientSize(); }, "::GetClientRect", 522},
        FailureCase{"ScreenToClient", [](const VyWindow& w) { w.ScreenToClient({0, 0}); }, "::ScreenToClient",
                    571},
        FailureCase{"ClientToScreen", [](const VyWindow& w) { w.ClientToScreen({0, 0}); }, "::ClientToScreen",
                    581},
        FailureCase{"MoveWindow", [](const VyWindow& w) { w.SetPositionSize(0, 0, 1, 1); }, "::MoveWindow", 733},
        FailureCase{"SetWindowPosTop", [](const VyWindow& w) { w.BringToTop(); }, "::SetWindowPos", 793},
        FailureCase{"SetWindowPosTopMost", [](const VyWindow& w) { w.SetTopMost(true); }, "::SetWindowPos", 801},
        FailureCase{"SetWindowText", [](const VyWindow& w) { w.SetText("x"); }, "::SetWindowText", 934},
        FailureCase{"GetWindowPlacement",
                    [](const VyWindow& w) {
                        WINDOWPLACEMENT placement{};
                        w.GetWindowPlacement(placement);
                    },
                    "::GetWindowPlacement", 551}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A class-name trait naming a class that is never registered, so window creation cannot succeed.
struct NoSuchClass {
    static constexpr const char* name = "VY_NO_SUCH_CLASS";
};

TEST(VyWindowFailure, UnknownClassRaisesCreateWindowEx)
{
    BasedOnVyWindow<0, 0, NoSuchClass> window;
    try {
        window.CreateTopLevel();
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::CreateWindowEx");
        EXPECT_EQ(e.GetLine(), 342u);
        EXPECT_STREQ(e.GetFileName(), "vy_window");
        // The exception carries the system's own error code, whatever it is.
        EXPECT_NE(e.GetErrorNumber(), 0);
    }
    // After the failure, the object holds no handle.
    EXPECT_EQ(window.GetHandle(), nullptr);
}

TEST(VyWindowFailure, TextOfAGoneWindowIsEmptyWithoutRaising)
{
    VyExtraordinarilyWindow gone(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7ff0)));
    // Unlike SetText, GetText on a handle that names no window returns an empty string rather than
    // raising.
    EXPECT_EQ(gone.GetText(), "");
}

} // namespace
