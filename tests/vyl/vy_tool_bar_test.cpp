/*
 * Tests the tool-bar wrapper on a shared test form. SetUp creates a flat list tool bar with tool
 * tips and wrapping as child 300 and shows it. TearDown drops the command handler for 11 and the
 * notify handlers for 300 before destroying the bar, so handlers from one test do not reach the
 * next. Tests add bitmaps, strings and buttons, read state back through the control's messages,
 * click buttons by sending mouse messages to their centres, and call the tool-tip notify handler
 * directly with a hand-built request. Failing calls are expected to raise a Windows failure naming
 * the message and the source "vy_tool_bar", and the last test saves a picture of the form.
 */
#include "vy_gtest.h"
#include "vy_control_test_support.h"
#include "vy_screenshot.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_item_controls.h"
#include "vyl/vy_tool_bar.h"

#include <functional>
#include <string>
#include <vector>

using WMResult = VyWindow::WMResult;

namespace {

// The tool bar's child ID; its notifications carry it in idFrom, and the form keys notify handlers
// by it.
const int ToolBarId = 300;

using FlatToolBar = VyWindowWithStyle<VyToolBar, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | TBSTYLE_WRAPABLE>;

class VyToolBarTest : public VyWindowTest::SharedFormTest {
protected:
    void SetUp() override
    {
        bar.CreateWith(VyWindow::CreateParameter(form, ToolBarId));
        bar.Show();
    }
    void TearDown() override
    {
        // 11 is the only command ID any test here registers a handler for.
        form->ClearCommandHandlers(11);
        form->ClearNotifyHandlers(ToolBarId);
        DestroyChild(bar);
    }

    std::string ButtonText(int commandId)
    {
        char text[64] = {};
        // TB_GETBUTTONTEXTA takes the command ID in wParam; the zeroed 64-byte buffer is long
        // enough for the short texts used here.
        bar.SendMessage(TB_GETBUTTONTEXTA, commandId, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // What the tool-tip handler answers for a command ID: the text, or "(not handled)".
    std::string ToolTip(const VyToolBar::NotifyHandler& handler, int commandId)
    {
        // Pre-filled so that a handler which declines can be checked for leaving pszText pointing
        // at this buffer.
        char buffer[80] = "caller's buffer";
        NMTBGETINFOTIPA tip{};
        tip.hdr.hwndFrom = bar.GetHandle();
        tip.hdr.idFrom = ToolBarId;
        tip.hdr.code = TBN_GETINFOTIPA;
        tip.pszText = buffer;
        tip.cchTextMax = sizeof(buffer);
        tip.iItem = commandId;
        // Called directly rather than through the control, so the test sees the handler's
        // WMResult.
        WMResult result = handler(&tip.hdr);
        if (result.kind != WMResult::Kind::Handled) {
            EXPECT_EQ(tip.pszText, buffer);
            return "(not handled)";
        }
        // A handler that answers sets cchTextMax to its text's length, so for "Open" it becomes 4.
        EXPECT_EQ(tip.cchTextMax, static_cast<int>(std::string(tip.pszText).size()));
        return tip.pszText;
    }

    static void ExpectFailure(const std::function<void()>& call, const char* text)
    {
        // Expects call to throw a Windows failure whose report contains text and the source name
        // "vy_tool_bar".
        VyWindowTest::ExpectWindowsFailure(call, text, "vy_tool_bar");
    }

    POINT CentreOf(int commandId)
    {
        RECT rectangle{};
        bar.GetButton(commandId).GetRectangle(&rectangle);
        // Midpoint of the button's rectangle; for example, left 0 and right 40 give x = 20.
        return {(rectangle.left + rectangle.right) / 2, (rectangle.top + rectangle.bottom) / 2};
    }

    void Click(POINT point)
    {
        // Sent rather than posted, so the click has been processed when Click returns and counters
        // can be checked right away.
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }

    FlatToolBar bar;
};

TEST_F(VyToolBarTest, ButtonsWithTextsAndTheirToolTips)
{
    // The first bitmap set added starts at image index 0, so the STD_ constants index straight
    // into it; the view set follows at a positive offset.
    EXPECT_EQ(bar.AddStandardSmallBitmaps(), 0);
    EXPECT_GT(bar.AddViewSmallBitmaps(), 0);
    bar.AddButton(11, STD_FILEOPEN, "Open", BTNS_BUTTON | BTNS_AUTOSIZE);
    bar.AddSeparator(0);
    bar.AddButton(12, STD_FILESAVE, "Save", BTNS_BUTTON);
    // A second button with command ID 12: both stay on the bar, so with the separator there are
    // five buttons.
    bar.AddButton(12, STD_DELETE, "Save again", BTNS_BUTTON);
    // AddStrings returns the index of the first new string, so stringIndex + 1 selects "Second
    // string".
    int stringIndex = bar.AddStrings({"First string", "Second string"});
    bar.AddButtonWithStringIndex(13, STD_PRINT, stringIndex + 1, BTNS_BUTTON);
    bar.AutoSize();
    EXPECT_EQ(bar.GetButtonCount(), 5);
    EXPECT_EQ(bar.GetButton(11).GetIndex(), 0);
    // GetButton looks buttons up by command ID; 13 was added fifth, so its index is 4.
    EXPECT_EQ(bar.GetButton(13).GetIndex(), 4);
    EXPECT_EQ(ButtonText(11), "Open");
    EXPECT_EQ(ButtonText(13), "Second string");
    EXPECT_EQ(bar.GetButton(11).GetImage(), STD_FILEOPEN);
    bar.GetButton(11).SetImage(STD_FILENEW);
    EXPECT_EQ(bar.GetButton(11).GetImage(), STD_FILENEW);

    VyToolBar::NotifyHandler handler = bar.MakeNotifyHandlerForToolTipByStringTable();
    EXPECT_EQ(ToolTip(handler, 11), "Open");
    // The later button of one ID keeps its text.
    EXPECT_EQ(ToolTip(handler, 12), "Save again");
    // 13 got its text by string index rather than through AddButton, so the table has no entry for
    // it; neither has ID 0, the separator.
    EXPECT_EQ(ToolTip(handler, 13), "(not handled)");
    EXPECT_EQ(ToolTip(handler, 0), "(not handled)");
    NMHDR other{bar.GetHandle(), ToolBarId, static_cast<UINT>(NM_CLICK)};
    // Any notification other than a tip request is declined.
    EXPECT_EQ(handler(&other).kind, WMResult::Kind::NotHandled);
}

TEST_F(VyToolBarTest, ToolTipControlAsksTheOwnerThroughTheHandler)
{
    bar.AddStandardSmallBitmaps();
    bar.AddButton(11, STD_FILEOPEN, "Open a chart", BTNS_BUTTON);
    bar.AddButtonWithStringIndex(13, STD_PRINT, bar.AddString("Print"), BTNS_BUTTON);
    // Registered on the form, the handler receives the tip requests that the control sends to its
    // parent.
    form->AddNotifyHandler(ToolBarId, bar.MakeNotifyHandlerForToolTipByStringTable());
    HWND tips = reinterpret_cast<HWND>(bar.SendMessage(TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    auto tipOf = [&](int commandId) {
        char text[128] = {};
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = bar.GetHandle();
        tool.uId = static_cast<UINT_PTR>(commandId);
        tool.lpszText = text;
        ::SendMessageA(tips, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
        return std::string(text);
    };
    EXPECT_EQ(tipOf(11), "Open a chart");
    // Not in the table: the tool bar falls back on the button's own text.
    EXPECT_NE(tipOf(13), "Open a chart");
}

TEST_F(VyToolBarTest, StringsTakeTheirIndicesInOrder)
{
    int first = bar.AddString("one");
    // The indices continue in order: "two" and "three" take first + 1 and first + 2, so "four"
    // takes first + 3.
    EXPECT_EQ(bar.AddStrings({"two", "three"}), first + 1);
    EXPECT_EQ(bar.AddString("four"), first + 3);
    // Image 0, with its text taken from string first + 2, which is "three".
    bar.AddButtonWithStringIndex(20, 0, first + 2, BTNS_BUTTON);
    EXPECT_EQ(ButtonText(20), "three");
}

TEST_F(VyToolBarTest, CheckButtonsStatesAndClicks)
{
    bar.AddStandardSmallBitmaps();
    VyToolBar::Button check = bar.AddButton(11, STD_PROPERTIES, "Check", BTNS_CHECK);
    VyToolBar::Button plain = bar.AddButton(12, STD_FIND, "Plain", BTNS_BUTTON);
    bar.AutoSize();
    EXPECT_FALSE(check.IsChecked());
    check.Check();
    EXPECT_TRUE(check.IsChecked());
    check.Uncheck();
    EXPECT_FALSE(check.IsChecked());

    int clicks = 0;
    // Returning Handled marks the WM_COMMAND from the button as dealt with.
    form->AddCommandHandler(11, [&](int, HWND) {
        ++clicks;
        return WMResult::Handled(0);
    });
    Click(CentreOf(11));
    EXPECT_EQ(clicks, 1);
    // Clicking a BTNS_CHECK button flips it from unchecked to checked, as well as sending the
    // command.
    EXPECT_TRUE(check.IsChecked());

    EXPECT_TRUE(plain.IsEnabled());
    plain.Disable();
    EXPECT_FALSE(plain.IsEnabled());
    plain.Enable();
    EXPECT_TRUE(plain.IsEnabled());
    plain.Press();
    EXPECT_TRUE(plain.IsPressed());
    plain.Release();
    EXPECT_FALSE(plain.IsPressed());
    // SetState replaces the whole state, so setting INDETERMINATE at the next step without HIDDEN
    // shows the button again.
    plain.SetState(TBSTATE_ENABLED | TBSTATE_HIDDEN);
    EXPECT_TRUE(plain.IsHidden());
    plain.SetState(TBSTATE_ENABLED | TBSTATE_INDETERMINATE);
    EXPECT_TRUE(plain.IsIndeterminate());
    EXPECT_FALSE(plain.IsHidden());
}

TEST_F(VyToolBarTest, DropDownArrowNotifiesTheOwner)
{
    // Only with TBSTYLE_EX_DRAWDDARROWS does a BTNS_DROPDOWN button get a separate arrow part for
    // the click below.
    bar.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    EXPECT_EQ(bar.SendMessage(TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_DRAWDDARROWS, TBSTYLE_EX_DRAWDDARROWS);
    bar.AddStandardSmallBitmaps();
    bar.AddButton(11, STD_FILEOPEN, "Menu", BTNS_DROPDOWN);
    bar.AutoSize();
    std::vector<int> dropped;
    form->AddNotifyHandler(ToolBarId, [&](NMHDR* header) {
        if (header->code == static_cast<UINT>(TBN_DROPDOWN)) {
            dropped.push_back(reinterpret_cast<NMTOOLBARA*>(header)->iItem);
            // TBDDRET_DEFAULT is the answer the control expects once the drop-down has been
            // handled.
            return WMResult::Handled(TBDDRET_DEFAULT);
        }
        return WMResult::NotHandled();
    });
    RECT rectangle{};
    bar.GetButton(11).GetRectangle(&rectangle);
    // Three pixels inside the right edge lands on the arrow part; a button ending at x = 60 is
    // clicked at x = 57.
    Click({rectangle.right - 3, (rectangle.top + rectangle.bottom) / 2});
    // One click gives exactly one notification, carrying command ID 11.
    EXPECT_EQ(dropped, (std::vector<int>{11}));
}

TEST_F(VyToolBarTest, ControlOverASeparatorWithItsOwnId)
{
    bar.AddStandardSmallBitmaps();
    bar.AddButton(11, STD_FILEOPEN, "Open", BTNS_BUTTON);
    // A separator with a nonzero ID can be looked up like a button; it sits at index 1, after the
    // button.
    bar.AddSeparator(40);
    VyToolBar::Button separator = bar.GetButton(40);
    EXPECT_EQ(separator.GetIndex(), 1);
    // For a separator the image field is its width in pixels, and the rectangle below measures it
    // as 150.
    separator.SetImage(150);
    EXPECT_EQ(separator.GetImage(), 150);
    // The new width takes effect with the next layout.
    bar.AutoSize();
    RECT place{};
    // GetRectangle returns the pointer it was given.
    EXPECT_EQ(separator.GetRectangle(&place), &place);
    EXPECT_EQ(place.right - place.left, 150);
    VyWindowWithStyle<VyComboBox, CBS_DROPDOWNLIST> combo;
    // A combo box created as a child of the bar with ID 41 and laid over the separator's place;
    // its height of 200 leaves room for the drop-down list.
    combo.CreateWith(VyWindow::CreateParameter(&bar, 41));
    combo.SetPositionSize(place.left, place.top, place.right - place.left, 200);
    EXPECT_EQ(combo.GetPositionInParent().x, place.left);
}

TEST_F(VyToolBarTest, CommandIdChangesAndDeletion)
{
    bar.AddButton(11, 0, "Eleven", BTNS_BUTTON);
    bar.AddButton(12, 0, "Twelve", BTNS_BUTTON);
    VyToolBar::NotifyHandler handler = bar.MakeNotifyHandlerForToolTipByStringTable();
    VyToolBar::Button button = bar.GetButton(11);
    button.SetCommandId(15);
    EXPECT_EQ(button.GetCommandId(), 15);
    EXPECT_EQ(bar.GetButton(15).GetIndex(), 0);
    // Once the ID has changed, the old ID finds no button and gives index -1.
    EXPECT_EQ(bar.GetButton(11).GetIndex(), -1);
    // The tip stays under the old ID.
    EXPECT_EQ(ToolTip(handler, 11), "Eleven");
    EXPECT_EQ(ToolTip(handler, 15), "(not handled)");

    bar.GetButton(12).Delete();
    EXPECT_EQ(bar.GetButtonCount(), 1);
    // Deleting the button does not remove its text from the table.
    EXPECT_EQ(ToolTip(handler, 12), "Twelve");
    // No button has ID 99, so each call fails and the report names the message used.
    ExpectFailure([&] { bar.GetButton(99).Delete(); }, "TB_DELETEBUTTON");
    ExpectFailure([&] {
        RECT r{};
        bar.GetButton(99).GetRectangle(&r);
    }, "TB_GETRECT");
    ExpectFailure([&] { bar.GetButton(99).SetChecked(true); }, "TB_CHECKBUTTON");
    ExpectFailure([&] { bar.GetButton(99).SetCommandId(5); }, "TB_SETCMDID");
}

TEST_F(VyToolBarTest, RowsAndBitmapSize)
{
    bar.SetBitmapSize(16, 16);
    // TrySetBitmapSize returns the control's answer, which is nonzero when the size is accepted.
    EXPECT_NE(bar.TrySetBitmapSize(16, 16), 0);
    bar.AddStandardSmallBitmaps();
    for (int i = 0; i < 6; ++i) {
        bar.AddButton(100 + i, i, "B" + std::to_string(i), BTNS_BUTTON);
    }
    EXPECT_EQ(bar.GetRows(), 1);
    // SetRows returns the bar's resulting bounds; true lets the control use more rows than asked
    // when the buttons do not fit, but six buttons here still fit one row.
    RECT bounds = bar.SetRows(1, true);
    EXPECT_GT(bounds.right - bounds.left, 0);
    EXPECT_GT(bounds.bottom - bounds.top, 0);
    EXPECT_EQ(bar.GetRows(), 1);
}

TEST_F(VyToolBarTest, CheckedSendReportsTheGivenPlace)
{
    try {
        // The bar has no buttons, so deleting index 50 fails, and the exception reports the name,
        // file and line given in this call.
        bar.SendMessageChecked(TB_DELETEBUTTON, "custom text", "custom_source", 321, 50, 0);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "custom text");
        EXPECT_STREQ(e.GetFileName(), "custom_source");
        EXPECT_EQ(e.GetLine(), 321u);
    }
}

} // namespace

namespace {

TEST_F(VyToolBarTest, ScreenshotOfAToolBarWithAControlOverASeparator)
{
    // MIXEDBUTTONS shows text only on buttons that carry BTNS_SHOWTEXT, which all three buttons
    // below do.
    bar.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    bar.AddStandardSmallBitmaps();
    bar.AddButton(11, STD_FILEOPEN, "Open", BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    bar.AddButton(12, STD_PROPERTIES, "Check", BTNS_CHECK | BTNS_AUTOSIZE | BTNS_SHOWTEXT).Check();
    bar.AddButton(13, STD_FIND, "Menu", BTNS_DROPDOWN | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    bar.AddSeparator(0);
    bar.AddSeparator(40);
    // A 140-pixel separator that the combo box covers.
    bar.GetButton(40).SetImage(140);
    bar.AutoSize();
    RECT place{};
    bar.GetButton(40).GetRectangle(&place);
    VyWindowWithStyle<VyComboBox, CBS_DROPDOWNLIST> combo;
    combo.CreateWith(VyWindow::CreateParameter(&bar, 41));
    combo.SetPositionSize(place.left, place.top, place.right - place.left, 200);
    combo.AddString("Column group");
    combo.SetSelectedIndex(0);
    combo.Show();
    // Topmost during the capture so no other window covers the form; reset at the end.
    form->SetTopMost(true);
    form->Update();
    // The condition is never true, so this only pumps messages for 200 ms and lets painting
    // finish.
    VyWindowTest::PumpUntil([] { return false; }, 200);
    std::string path = std::string(VY_TEST_BINARY_DIR) + "/vy_tool_bar.png";
    // The path is printed with a failure to show where the picture was meant to go.
    EXPECT_GT(VyScreenshot::SaveWindow(form->GetHandle(), path), 0u) << path;
    form->SetTopMost(false);
}

} // namespace
