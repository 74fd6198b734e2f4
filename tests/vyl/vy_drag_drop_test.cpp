#include "vy_gtest.h"
#include "tests/support/vy_com_object.h"
#include "tests/support/vy_ole_test.h"
#include "vy_window_test_support.h"

#include "vyl/vy_drag_drop.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"

#include <windows.h>
#include <ole2.h>

using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;

namespace {

const UINT Throw = WM_USER + 40;
const DWORD GiveUpMilliseconds = 1500;

// A drag that never drops by itself: it goes on until it is cancelled after a bound wait, so
// only the bridge can end it early.
class PatientSource : public VyTest::StackComObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override
    {
        if (::GetTickCount() - start_ > GiveUpMilliseconds) {
            gaveUp_ = true;
            return DRAGDROP_S_CANCEL;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

    bool GaveUp() const { return gaveUp_; }

private:
    DWORD start_ = ::GetTickCount();
    bool gaveUp_ = false;
};

// Offers nothing; the drag loop only needs an object to carry.
using EmptyData = VyTest::EmptyDataObject;

// Takes nothing; OLE's references to it are counted.
class CountedTarget : public VyTest::AnsweringDropTarget {
public:
    CountedTarget() : AnsweringDropTarget(DROPEFFECT_NONE) {}
};

using VyDragDropTest = VyTest::OleTest;

// The drag loop follows the display's one pointer and may meet other programs' drop targets
// under it: it runs while no other test runs (see the test entries).
using VyDragDropRealInputTest = VyDragDropTest;

TEST_F(VyDragDropRealInputTest, HandlerExceptionInsideTheDragLoopEndsItAndComesOut)
{
    TopPanel panel;
    panel.CreateTopLevel();
    panel.RegisterSingleHandler(
        Throw, [](WPARAM, LPARAM) -> WMResult { throw VyWindowsSystemCallException("::InDrag", 7, "drag", 3); },
        false);
    PatientSource source;
    EmptyData data;
    // The drag loop dispatches it like any posted message.
    panel.PostMessage(Throw, 0, 0);
    DWORD effect = DROPEFFECT_NONE;
    try {
        VyDragDrop::Run(&data, &source, DROPEFFECT_COPY, &effect);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::InDrag");
    }
    EXPECT_FALSE(source.GaveUp()) << "the loop ran on until the source gave up";
    EXPECT_FALSE(VyWindowTest::HasQuitMessage()) << "the quit that ended the loop reached the program";
    EXPECT_FALSE(VyExceptionBridge::IsPending());

    // The next drag is an ordinary one again.
    PatientSource patient;
    EXPECT_EQ(VyDragDrop::Run(&data, &patient, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_TRUE(patient.GaveUp());
    ::DestroyWindow(panel.GetHandle());
}

TEST_F(VyDragDropTest, TargetIsRevokedWhenItsWindowIsDestroyed)
{
    CountedTarget target;
    {
        TopPanel panel;
        panel.CreateTopLevel();
        VyDragDrop::RegisterTarget(panel, &target);
        EXPECT_GT(target.Count(), 1) << "OLE holds the target while the window is registered";
        // Registered once per window.
        EXPECT_EQ(::RegisterDragDrop(panel.GetHandle(), &target), DRAGDROP_E_ALREADYREGISTERED);
        ::DestroyWindow(panel.GetHandle());
        EXPECT_EQ(target.Count(), 1);
    }
}

TEST_F(VyDragDropTest, RegisteringForNoWindowNamesTheCall)
{
    TopPanel panel;
    CountedTarget target;
    try {
        VyDragDrop::RegisterTarget(panel, &target);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::RegisterDragDrop");
    }
    EXPECT_EQ(target.Count(), 1);
}

} // namespace
