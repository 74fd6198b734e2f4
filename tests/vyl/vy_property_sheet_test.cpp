/*
 * Drives VyPropertySheet modally with real windows. Each test builds a sheet and TestPage objects,
 * then a Script whose thread timer runs steps inside the sheet's message loop while ShowDialog
 * blocks. Steps inspect the sheet through property-sheet messages and usually end it by pressing a
 * button; once the steps are done, the timer presses Cancel until the sheet is gone. One TopPanel
 * owner is created for the whole suite and destroyed at its end. Together the tests cover page
 * order and release, refused page creation, the Apply button, ShowDialog's result, refused Apply
 * and KillActive, per-control notifications and handler exceptions.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_control.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_property_sheet.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;

namespace {

// Control ID under which the sheet's Apply button is looked up with GetDlgItem.
const int ApplyButton = 0x3021;

// A page with a fixed size whose Created runs the test's `created` hook when one is set and
// otherwise accepts creation.
class TestPage : public VyPropertySheet::Page {
public:
    explicit TestPage(const std::string& title) : Page(title) { SetSize(200, 100); }
    std::function<bool(TestPage&)> created;
    bool Created() override { return created ? created(*this) : true; }
};

class TestSheet : public VyPropertySheet {
public:
    explicit TestSheet(bool showApply) : VyPropertySheet(showApply) {}
    // Sets the caption that the first test reads back from the open sheet.
    bool Created() override
    {
        SetText("Test sheet");
        return true;
    }
};

// Steps that a thread timer runs one by one inside the sheet's own loop; once they are done it
// presses Cancel until the sheet has gone, so that no test can hang on an open sheet.
class Script {
public:
    // Only one Script is active at a time: the constructor makes itself the static current. The
    // timer has no window, so it fires from whatever loop dispatches this thread's messages, here
    // the sheet's modal loop. The Script must be built before ShowDialog and must outlive it.
    explicit Script(std::vector<std::function<void(HWND sheet)>> steps, VyPropertySheet& sheet)
    {
        current = this;
        steps_ = std::move(steps);
        sheet_ = &sheet;
        timer_ = ::SetTimer(nullptr, 0, 30, &Script::Tick);
    }
    // Killing the timer and clearing current makes any tick still queued do nothing.
    ~Script()
    {
        ::KillTimer(nullptr, timer_);
        current = nullptr;
    }
    // Counts the steps started, so a test can tell whether all of them ran before the sheet
    // closed.
    size_t Done() const { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        VyExceptionBridge::Enter<int>(0, [] {
            Script* script = current;
            HWND sheet = script ? script->sheet_->GetHandle() : nullptr;
            // The timer can fire before ShowDialog has made the window or after it is destroyed;
            // such ticks are skipped.
            if (!script || !sheet || !::IsWindow(sheet)) {
                return 0;
            }
            // One step per tick, so each step sees the sheet after the messages caused by the
            // previous one have been handled.
            if (script->next_ < script->steps_.size()) {
                script->steps_[script->next_++](sheet);
            } else {
                ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            }
            return 0;
        });
    }

    static Script* current;
    std::vector<std::function<void(HWND)>> steps_;
    size_t next_ = 0;
    VyPropertySheet* sheet_ = nullptr;
    UINT_PTR timer_ = 0;
};

Script* Script::current = nullptr;

// Sent rather than posted, so the press is handled before the step goes on.
void Press(HWND sheet, int button)
{
    ::SendMessageA(sheet, PSM_PRESSBUTTON, button, 0);
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

class VyPropertySheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Common controls must be initialized before any sheet is shown; the owner panel is shared
        // by every test in the suite.
        VyWindow::InitializeCommonControls();
        owner = new TopPanel();
        owner->CreateTopLevel();
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(owner->GetHandle());
        delete owner;
        owner = nullptr;
    }
    static TopPanel* owner;
};

TopPanel* VyPropertySheetTest::owner = nullptr;

TEST_F(VyPropertySheetTest, PagesAreShownInOrderAndReleasedAfterwards)
{
    TestSheet sheet(true);
    TestPage first("First");
    TestPage second("Second");
    int released = 0;
    first.GetHandlers().Release = [&] { ++released; };
    second.GetHandlers().Release = [&] { ++released; };
    sheet.AddPage(first);
    sheet.AddPage(second);
    std::string caption;
    std::string tab;
    bool helpButton = true;
    HWND shownFirst = nullptr;
    HWND shownSecond = nullptr;
    Script script({[&](HWND window) {
                       caption = sheet.GetText();
                       // The sheet must not get the context-help button in its title bar.
                       helpButton = (sheet.GetWindowLongPtrA(GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
                       shownFirst = CurrentPage(window);
                       EXPECT_EQ(shownFirst, first.GetHandle());
                       EXPECT_EQ(VyWindow::FindObject(first.GetHandle()), &first);
                       EXPECT_EQ(first.GetPropertySheet(), &sheet);
                       EXPECT_EQ(first.GetParent(), &sheet);
                       // Reads the text of the second tab, index 1, to check that tabs follow the
                       // order of AddPage.
                       HWND tabs = reinterpret_cast<HWND>(::SendMessageA(window, PSM_GETTABCONTROL, 0, 0));
                       char text[32] = {};
                       TCITEMA item{};
                       item.mask = TCIF_TEXT;
                       item.pszText = text;
                       item.cchTextMax = sizeof(text);
                       ::SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
                       tab = text;
                       ::SendMessageA(window, PSM_SETCURSEL, 1, 0);
                   },
                   [&](HWND window) {
                       shownSecond = CurrentPage(window);
                       EXPECT_EQ(shownSecond, second.GetHandle());
                       Press(window, PSBTN_OK);
                   }},
                  sheet);
    // Closing with OK and no restart request makes ShowDialog return false.
    EXPECT_FALSE(sheet.ShowDialog(*owner));
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_EQ(caption, "Test sheet");
    EXPECT_FALSE(helpButton);
    EXPECT_EQ(tab, "Second");
    EXPECT_NE(shownSecond, nullptr);
    EXPECT_NE(shownSecond, shownFirst);
    // Released pages forget their windows; the sheet keeps the handle of its last showing.
    EXPECT_EQ(released, 2);
    EXPECT_EQ(first.GetHandle(), nullptr);
    EXPECT_EQ(second.GetHandle(), nullptr);
    EXPECT_EQ(VyWindow::FindObject(shownFirst), nullptr);
    EXPECT_NE(sheet.GetHandle(), nullptr);
    // After closing, the sheet's handle no longer finds a form.
    EXPECT_EQ(VyForm::FindForm(sheet.GetHandle()), nullptr);
    EXPECT_EQ(first.GetPropertySheet(), &sheet);
    // The owner must be enabled again once the modal sheet ends.
    EXPECT_TRUE(::IsWindowEnabled(owner->GetHandle()));
}

TEST_F(VyPropertySheetTest, PageWhoseCreateHandlerRefusesIsLeftOut)
{
    TestSheet sheet(true);
    TestPage first("First");
    TestPage second("Second");
    // A Create handler that returns false leaves the page out before its Created runs, so only one
    // tab remains and the page never gets a sheet.
    first.GetHandlers().Create = [] { return false; };
    bool firstBuilt = false;
    first.created = [&](TestPage&) {
        firstBuilt = true;
        return true;
    };
    sheet.AddPage(first);
    sheet.AddPage(second);
    HWND shown = nullptr;
    int tabs = 0;
    Script script({[&](HWND window) {
                      shown = CurrentPage(window);
                      EXPECT_EQ(shown, second.GetHandle());
                      HWND tabControl = reinterpret_cast<HWND>(::SendMessageA(window, PSM_GETTABCONTROL, 0, 0));
                      tabs = static_cast<int>(::SendMessageA(tabControl, TCM_GETITEMCOUNT, 0, 0));
                      Press(window, PSBTN_CANCEL);
                  }},
                  sheet);
    EXPECT_FALSE(sheet.ShowDialog(*owner));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(tabs, 1);
    EXPECT_FALSE(firstBuilt);
    EXPECT_EQ(first.GetPropertySheet(), nullptr);
}

TEST_F(VyPropertySheetTest, ApplyButtonFollowsTheFlagAndNotifyChangedEnablesIt)
{
    for (bool showApply : {true, false}) {
        SCOPED_TRACE(showApply);
        TestSheet sheet(showApply);
        EXPECT_EQ(sheet.IsShowApplyButton(), showApply);
        TestPage page("Page");
        sheet.AddPage(page);
        // Each flag starts at the opposite of what is expected, so the checks fail if the step
        // never ran.
        bool visible = !showApply;
        bool enabledBefore = true;
        bool enabledAfter = false;
        Script script({[&](HWND window) {
                          HWND apply = ::GetDlgItem(window, ApplyButton);
                          visible = apply && ::IsWindowVisible(apply);
                          enabledBefore = apply && ::IsWindowEnabled(apply);
                          // Before NotifyChanged the Apply button is disabled; the call enables
                          // it.
                          page.NotifyChanged();
                          enabledAfter = apply && ::IsWindowEnabled(apply);
                          Press(window, PSBTN_CANCEL);
                      }},
                      sheet);
        sheet.ShowDialog(*owner);
        EXPECT_EQ(visible, showApply);
        if (showApply) {
            EXPECT_FALSE(enabledBefore);
            EXPECT_TRUE(enabledAfter);
        }
    }
}

struct ResultCase {
    const char* name;
    // Sent right before the button press, so ShowDialog sees the restart or reboot request when
    // the sheet closes.
    UINT before;  // a message sent to the sheet before the button, 0 for none
    int button;
    bool expected;
};

void PrintTo(const ResultCase& c, std::ostream* out)
{
    *out << c.name;
}

class VyPropertySheetResultTest : public VyPropertySheetTest, public ::testing::WithParamInterface<ResultCase> {
};

TEST_P(VyPropertySheetResultTest, TrueOnlyForRestartAndReboot)
{
    TestSheet sheet(true);
    TestPage page("Page");
    sheet.AddPage(page);
    Script script({[&](HWND window) {
                      if (GetParam().before) {
                          ::SendMessageA(window, GetParam().before, 0, 0);
                      }
                      Press(window, GetParam().button);
                  }},
                  sheet);
    // Only a restart or reboot request sent before OK makes ShowDialog return true.
    EXPECT_EQ(sheet.ShowDialog(*owner), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Results, VyPropertySheetResultTest,
                         ::testing::Values(ResultCase{"ok", 0, PSBTN_OK, false},
                                           ResultCase{"cancel", 0, PSBTN_CANCEL, false},
                                           ResultCase{"restart", PSM_RESTARTWINDOWS, PSBTN_OK, true},
                                           ResultCase{"reboot", PSM_REBOOTSYSTEM, PSBTN_OK, true}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST_F(VyPropertySheetTest, RefusedApplyKeepsTheSheetOpen)
{
    TestSheet sheet(true);
    TestPage page("Page");
    int applies = 0;
    bool accept = false;
    // The first OK is refused because accept is still false, so the sheet stays open on the page;
    // the second step accepts, giving two Apply calls in all.
    page.GetHandlers().Apply = [&] {
        ++applies;
        return accept;
    };
    sheet.AddPage(page);
    bool openAfterRefusal = false;
    Script script({[&](HWND window) { Press(window, PSBTN_OK); },
                   [&](HWND window) {
                       openAfterRefusal = ::IsWindow(window) && CurrentPage(window) == page.GetHandle();
                       accept = true;
                       Press(window, PSBTN_OK);
                   }},
                  sheet);
    sheet.ShowDialog(*owner);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(applies, 2);
    EXPECT_EQ(script.Done(), 2u);
}

TEST_F(VyPropertySheetTest, RefusedKillActiveKeepsThePageCurrent)
{
    TestSheet sheet(true);
    TestPage first("First");
    TestPage second("Second");
    int activated = 0;
    int reset = 0;
    first.GetHandlers().SetActive = [&] { ++activated; };
    // Refusing KillActive keeps the first page current when the selection is changed to the second
    // page; SetActive therefore runs only once, and Cancel runs Reset once.
    first.GetHandlers().KillActive = [] { return false; };
    first.GetHandlers().Reset = [&] { ++reset; };
    sheet.AddPage(first);
    sheet.AddPage(second);
    bool stayed = false;
    Script script({[&](HWND window) {
                      ::SendMessageA(window, PSM_SETCURSEL, 1, 0);
                      stayed = CurrentPage(window) == first.GetHandle();
                      Press(window, PSBTN_CANCEL);
                  }},
                  sheet);
    sheet.ShowDialog(*owner);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(reset, 1);
}

TEST_F(VyPropertySheetTest, OtherNotificationsReachThePageTableByControlId)
{
    TestSheet sheet(false);
    TestPage page("Page");
    VyPushButton button;
    std::vector<UINT> codes;
    page.created = [&](TestPage& self) {
        // The button is created as a child of the page under control ID 77, and its notification
        // handler is added to the page's table under the same ID.
        button.CreateWith(VyWindow::CreateParameter(&self, 77));
        self.AddNotifyHandler(77, [&](NMHDR* header) {
            codes.push_back(header->code);
            return WMResult::Handled(0);
        });
        return true;
    };
    sheet.AddPage(page);
    Script script({[&](HWND window) {
                      NMHDR header{button.GetHandle(), 77, static_cast<UINT>(NM_CLICK)};
                      ::SendMessageA(page.GetHandle(), WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header));
                      // Unknown control IDs are answered by the page, not passed to the sheet.
                      NMHDR other{button.GetHandle(), 78, static_cast<UINT>(NM_CLICK)};
                      ::SendMessageA(page.GetHandle(), WM_NOTIFY, 78, reinterpret_cast<LPARAM>(&other));
                      Press(window, PSBTN_OK);
                  }},
                  sheet);
    sheet.ShowDialog(*owner);
    // Only the notification for ID 77 reaches the handler; the one for ID 78 is not recorded.
    EXPECT_EQ(codes, (std::vector<UINT>{static_cast<UINT>(NM_CLICK)}));
}

TEST_F(VyPropertySheetTest, HandlerExceptionEndsTheSheetAndReachesTheCaller)
{
    TestSheet sheet(true);
    TestPage page("Page");
    // An exception thrown from Apply must end the sheet and leave ShowDialog.
    page.GetHandlers().Apply = []() -> bool { throw std::runtime_error("apply failed"); };
    sheet.AddPage(page);
    Script script({[&](HWND window) { Press(window, PSBTN_OK); }}, sheet);
    EXPECT_THROW(sheet.ShowDialog(*owner), std::runtime_error);
    EXPECT_TRUE(::IsWindowEnabled(owner->GetHandle()));
    // The sheet can be shown again.
    TestSheet again(true);
    TestPage other("Other");
    again.AddPage(other);
    Script second({[&](HWND window) { Press(window, PSBTN_CANCEL); }}, again);
    EXPECT_FALSE(again.ShowDialog(*owner));
}

TEST_F(VyPropertySheetTest, SheetsAndPagesAreNotCreatedDirectly)
{
    TestSheet sheet(true);
    TestPage page("Page");
    // A sheet or page is made only by ShowDialog, so calling Create directly throws.
    EXPECT_THROW(sheet.Create(VyWindow::CreateParameter(owner)), VyInvalidOperationException);
    EXPECT_THROW(page.Create(VyWindow::CreateParameter(owner)), VyInvalidOperationException);
    EXPECT_EQ(page.GetTitle(), "Page");
    // A page's style is WS_DLGFRAME.
    EXPECT_EQ(page.GetStyle(), static_cast<DWORD>(WS_DLGFRAME));
}

} // namespace
