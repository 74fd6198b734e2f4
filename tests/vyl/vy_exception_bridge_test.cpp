/*
 * Tests VyExceptionBridge, which carries an exception thrown in a window message handler back
 * through the message dispatch and rethrows it to the caller of SendMessage, TranslateAndDispatch
 * or PumpMessages. Each test makes top-level panels, provokes a throwing handler, and checks the
 * type and fields of what comes out and that nothing is left pending.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_form.h"

#include <stdexcept>

using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;

namespace {

const UINT Throw = WM_USER + 30;
const UINT Relay = WM_USER + 31;

// Its handler for Throw always throws a system call exception with fixed fields, the ones
// ExpectTheHandlersException checks.
class ThrowingPanel : public TopPanel {
public:
    ThrowingPanel()
    {
        RegisterSingleHandler(
            Throw,
            [](WPARAM, LPARAM) -> WMResult {
                throw VyWindowsSystemCallException("::Handler", 5, "handler_file", 77);
            },
            false);
    }
};

void ExpectTheHandlersException(const VyWindowsSystemCallException& e)
{
    EXPECT_STREQ(e.GetFunctionName(), "::Handler");
    EXPECT_EQ(e.GetErrorNumber(), 5);
    EXPECT_STREQ(e.GetFileName(), "handler_file");
    EXPECT_EQ(e.GetLine(), 77u);
    // what() is a fixed text; the details are only in the fields.
    EXPECT_STREQ(e.what(), "VyException");
}

TEST(VyExceptionBridge, HandlerExceptionReachesTheCallerOfSendMessage)
{
    ThrowingPanel panel;
    panel.CreateTopLevel();
    try {
        panel.SendMessage(Throw, 0, 0);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        ExpectTheHandlersException(e);
    }
    // Kept once: the next call is clean.
    EXPECT_FALSE(VyExceptionBridge::IsPending());
    EXPECT_NO_THROW(panel.SendMessage(WM_NULL, 0, 0));
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyExceptionBridge, HandlerExceptionReachesTheCallerOfDispatchMessage)
{
    ThrowingPanel panel;
    panel.CreateTopLevel();
    panel.PostMessage(Throw, 0, 0);
    // A posted message reaches the handler only through the pump's dispatch, so the exception
    // comes out of PumpMessages.
    EXPECT_THROW(VyForm::PumpMessages(), VyWindowsSystemCallException);
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyExceptionBridge, StandardExceptionKeepsItsTypeAndText)
{
    TopPanel panel;
    panel.CreateTopLevel();
    panel.RegisterSingleHandler(
        Throw, [](WPARAM, LPARAM) -> WMResult { throw std::out_of_range("index 12"); }, false);
    panel.PostMessage(Throw, 0, 0);
    MSG message{};
    ASSERT_TRUE(::PeekMessageA(&message, panel.GetHandle(), Throw, Throw, PM_REMOVE));
    try {
        // PeekMessageA above removed the message, so only this dispatch can run the handler.
        VyForm::TranslateAndDispatch(message);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index 12");
    }
    ::DestroyWindow(panel.GetHandle());
}

TEST(VyExceptionBridge, NestedSendTravelsThroughTheOuterHandler)
{
    ThrowingPanel inner;
    inner.CreateTopLevel();
    TopPanel outer;
    outer.CreateTopLevel();
    bool outerContinued = false;
    outer.RegisterSingleHandler(
        Relay,
        [&](WPARAM, LPARAM) {
            // The exception comes out of this send as a throw, so the next line never runs and it
            // goes on out of the outer SendMessage.
            inner.SendMessage(Throw, 0, 0);
            outerContinued = true;
            return WMResult::Handled(1);
        },
        false);
    EXPECT_THROW(outer.SendMessage(Relay, 0, 0), VyWindowsSystemCallException);
    EXPECT_FALSE(outerContinued) << "the exception left the outer handler at the inner send";
    ::DestroyWindow(inner.GetHandle());
    ::DestroyWindow(outer.GetHandle());
}

TEST(VyExceptionBridge, HandlerThatCatchesCarriesOn)
{
    ThrowingPanel inner;
    inner.CreateTopLevel();
    TopPanel outer;
    outer.CreateTopLevel();
    outer.RegisterSingleHandler(
        Relay,
        [&](WPARAM, LPARAM) {
            try {
                inner.SendMessage(Throw, 0, 0);
            } catch (const VyException&) {
                return WMResult::Handled(2);
            }
            return WMResult::Handled(1);
        },
        false);
    EXPECT_EQ(outer.SendMessage(Relay, 0, 0), 2);
    EXPECT_FALSE(VyExceptionBridge::IsPending());
    ::DestroyWindow(inner.GetHandle());
    ::DestroyWindow(outer.GetHandle());
}

TEST(VyExceptionBridge, FirstExceptionWinsWhenTwoEscapeInOneCall)
{
    ThrowingPanel panel;
    panel.CreateTopLevel();
    // With Loop::None the scope holds the escaped exception until Close rethrows it.
    VyExceptionBridge::Scope scope(VyExceptionBridge::Loop::None);
    // Raw calls: nothing rethrows between them.
    ::SendMessageA(panel.GetHandle(), Throw, 0, 0);
    panel.RegisterSingleHandler(Throw, [](WPARAM, LPARAM) -> WMResult { throw std::logic_error("second"); }, false);
    ::SendMessageA(panel.GetHandle(), Throw, 0, 0);
    EXPECT_TRUE(VyExceptionBridge::IsPending());
    // Only the first of the two, the system call exception, is rethrown; the logic_error is
    // dropped.
    EXPECT_THROW(scope.Close(), VyWindowsSystemCallException);
    EXPECT_FALSE(VyExceptionBridge::IsPending());
    ::DestroyWindow(panel.GetHandle());
}

} // namespace
