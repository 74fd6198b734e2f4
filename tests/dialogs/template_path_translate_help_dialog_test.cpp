/*
 * These tests check the help dialog that lists template path names with their descriptions. One
 * owner panel and one dialog are built once for the whole suite and shared by every test, and
 * SetUp clears the selection and the menu counter before each one. A context menu is ended by a
 * one-shot timer set from WM_INITMENUPOPUP, so the modal menu loop returns without user input.
 * Copy is driven by WM_COMMAND and checked by reading the clipboard back, and the tests that
 * resize or hide the dialog put it back for later tests.
 */
#include "vy_gtest.h"
#include "tests/support/vy_clipboard_text.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "dialogs/template_path_translate_help_dialog.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"

#include <string>
#include <vector>

using VELKARO::Core::TemplatePathTranslateHelpDialog;
using WMResult = VyWindow::WMResult;
namespace Text = VELKARO::StringTable::TemplatePath;

namespace {

using VyTest::ReadClipboardText;

// The text is stored as CF_TEXT including its terminating zero, hence size plus one. Once
// SetClipboardData succeeds, the clipboard owns the memory block.
void PutClipboardText(const std::string& text)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(::GlobalLock(block), text.c_str(), text.size() + 1);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_TEXT, block);
    ::CloseClipboard();
}

// Ends a tracked menu from inside its loop and counts the menus seen.
int menusEnded = 0;
// The timer has no window, so it is identified by the id passed in. It kills itself so that it
// fires only once, then closes the menu that is showing.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    ++menusEnded;
    ::EndMenu();
}

// One dialog for the suite: destroying a shown top-level window costs Wine seconds.
class TemplateHelpDialogTest : public ::testing::Test {
protected:
    // A failing system call becomes a test failure that gives the function, file, line and error
    // code, instead of an exception thrown out of suite setup.
    static void SetUpTestSuite()
    {
        try {
            Build();
        } catch (const VySystemCallException& e) {
            ADD_FAILURE() << e.GetFunctionName() << " " << e.GetFileName() << " line " << e.GetLine() << " code " << e.GetErrorNumber();
        }
    }
    // Common controls are set up before the list view exists and the language library is loaded
    // before the dialog reads its texts; the owner must be a top-level window before the dialog is
    // shown on it.
    static void Build()
    {
        VyWindow::InitializeCommonControls();
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        owner = new VyWindowTest::TopPanel();
        owner->CreateTopLevel();
        dialog = new TemplatePathTranslateHelpDialog();
        dialog->ShowDialog(*owner);
        dialog->SetPosition(30, 30);
        dialog->Show();
        dialog->RegisterSingleHandler(
            WM_INITMENUPOPUP,
            [](WPARAM, LPARAM) {
                ++menusShown;
                // The menu's own loop runs the timer that ends it.
                ::SetTimer(nullptr, 0, 50, &EndMenuSoon);
                return WMResult::NotHandled();
            },
            true);
    }
    // The dialog is destroyed before its owner, and the language library is released last.
    static void TearDownTestSuite()
    {
        ::DestroyWindow(dialog->GetHandle());
        delete dialog;
        ::DestroyWindow(owner->GetHandle());
        delete owner;
        VELKARO::StringTable::LanguageLibrary.reset();
    }
    void SetUp() override
    {
        // The dialog is shared, so any selection left by the previous test is cleared here.
        for (int i = 0; i < List().GetItemCount(); ++i) {
            List().GetItem(i).SetSelected(false);
        }
        menusShown = 0;
    }

    static TemplatePathTranslateHelpDialog::List& List() { return dialog->GetList(); }

    static void Copy()
    {
        // Sent rather than posted, so the clipboard is already set when this returns.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(TemplatePathTranslateHelpDialog::CopyCommandId, 0), 0);
    }

    // A right click on the list with the cursor at the list's client point.
    static void RightClickAt(POINT client)
    {
        // A bare NMHDR carries no position, so the cursor is moved to the target point first.
        VyWindow::SetCursorPosition(List().ClientToScreen(client));
        NMHDR header{List().GetHandle(), TemplatePathTranslateHelpDialog::ListId, static_cast<UINT>(NM_RCLICK)};
        dialog->SendMessage(WM_NOTIFY, TemplatePathTranslateHelpDialog::ListId, reinterpret_cast<LPARAM>(&header));
    }

    static POINT CentreOfRow(int index)
    {
        RECT rectangle{};
        // LVM_GETITEMRECT reads left as the part to measure; LVIR_BOUNDS asks for the whole row.
        // The point is 20 pixels into the row, at half its height.
        rectangle.left = LVIR_BOUNDS;
        List().SendMessage(LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rectangle));
        return {rectangle.left + 20, (rectangle.top + rectangle.bottom) / 2};
    }

    static VyWindowTest::TopPanel* owner;
    static TemplatePathTranslateHelpDialog* dialog;
    static int menusShown;
};

VyWindowTest::TopPanel* TemplateHelpDialogTest::owner = nullptr;
TemplatePathTranslateHelpDialog* TemplateHelpDialogTest::dialog = nullptr;
int TemplateHelpDialogTest::menusShown = 0;

TEST_F(TemplateHelpDialogTest, ListsTheNamesWithTheirDescriptions)
{
    EXPECT_EQ(dialog->GetText(), Text::Title.GetString());
    EXPECT_EQ(List().GetColumnCount(), 2);
    EXPECT_EQ(List().GetColumn(0).GetText(), Text::ColumnName.GetString());
    EXPECT_EQ(List().GetColumn(1).GetText(), Text::ColumnDescription.GetString());
    struct Expected {
        std::string name;
        std::string description;
    };
    // Ten rows; the sixth is a separator with "-----" in both columns.
    std::vector<Expected> rows = {
        {"%input_bms_path%", Text::TextInputBmsPath.GetString()},
        {"%input%", Text::TextOmitted.GetString()},
        {"%auto_extension%", Text::TextAutoExtension.GetString()},
        {"%velkaro_directory%", Text::TextVELKARODirectory.GetString()},
        {"%header%(\"XXXXX\")", Text::TextHeaderXXXXX.GetString()},
        {"-----", "-----"},
        {"%basename%{...}%", Text::TextBaseName.GetString()},
        {"%dirname%{...}%", Text::TextDirName.GetString()},
        {"%remove_extension%{...}%", Text::TextRemoveExtension.GetString()},
        {"%change_auto_extension%{...}%", Text::TextChangeAutoExtension.GetString()},
    };
    ASSERT_EQ(List().GetItemCount(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(List().GetItem(static_cast<int>(i)).GetText(), rows[i].name);
        EXPECT_EQ(List().GetItem(static_cast<int>(i)).GetSubItemText(1), rows[i].description);
        EXPECT_FALSE(rows[i].description.empty());
    }
    // 8 for %header%, 2 for the parentheses, 2 for the quotes and 5 for XXXXX make 17, so the
    // quotes are literal characters in the name.
    EXPECT_EQ(rows[4].name.size(), 17u);
    // Both columns fit their contents.
    EXPECT_GT(List().GetColumn(1).GetWidth(), List().GetColumn(0).GetWidth());
}

TEST_F(TemplateHelpDialogTest, WindowAndListStyles)
{
    auto style = static_cast<DWORD>(dialog->GetWindowLongPtrA(GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), static_cast<DWORD>(0x00CC0000));
    EXPECT_TRUE(dialog->GetWindowLongPtrA(GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(List().GetStyle(), static_cast<DWORD>(0x0001804D));
    EXPECT_EQ(List().GetId(), 15001);
    EXPECT_TRUE(List().IsGridLines());
    EXPECT_TRUE(List().IsFullRowSelect());
    EXPECT_FALSE(List().IsMultipleSelection());
    EXPECT_TRUE(List().IsVisible());
    int width = 0, height = 0;
    ::ImageList_GetIconSize(List().GetSmallImageList().GetHandle(), &width, &height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 16);
}

TEST_F(TemplateHelpDialogTest, ListFollowsTheClientSizeWithAMargin)
{
    // 670 wide, or wider where the texts need it.
    const int width = dialog->GetClientWidth();
    EXPECT_GE(width, 670);
    // The list keeps a 2-pixel margin on every side: 220 high gives 216, and a 400 by 300 client
    // gives 396 by 296.
    EXPECT_EQ(dialog->GetClientHeight(), 220);
    POINT place = List().GetPositionInParent();
    EXPECT_EQ(place.x, 2);
    EXPECT_EQ(place.y, 2);
    EXPECT_EQ(List().GetWidth(), width - 4);
    EXPECT_EQ(List().GetHeight(), 216);
    dialog->SetClientSize(400, 300, false);
    EXPECT_EQ(List().GetWidth(), 396);
    EXPECT_EQ(List().GetHeight(), 296);
    // The first size is restored so later tests see the dialog as it was built.
    dialog->SetClientSize(width, 220, false);
}

TEST_F(TemplateHelpDialogTest, CopyPutsTheSelectedNameOnTheClipboard)
{
    struct Case {
        int row;
        const char* expected;
    };
    for (const Case& c : {Case{0, "%input_bms_path%"}, Case{4, "%header%(\"XXXXX\")"}, Case{5, "-----"},
                          Case{9, "%change_auto_extension%{...}%"}}) {
        SCOPED_TRACE(c.row);
        // The list allows only one selection, so selecting the next case's row replaces the
        // previous one.
        List().GetItem(c.row).SetSelected(true);
        Copy();
        EXPECT_EQ(ReadClipboardText(), c.expected);
    }
}

TEST_F(TemplateHelpDialogTest, CopyWithNothingSelectedLeavesTheClipboard)
{
    // SetUp has cleared the selection, so Copy finds nothing to copy and leaves the clipboard
    // alone.
    PutClipboardText("left alone");
    Copy();
    EXPECT_EQ(ReadClipboardText(), "left alone");
}

TEST_F(TemplateHelpDialogTest, RightClickSelectsTheRowAndOffersCopy)
{
    RightClickAt(CentreOfRow(3));
    EXPECT_TRUE(List().GetItem(3).IsSelected());
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(dialog->GetContextMenu().GetItemCount(), 1);
    EXPECT_EQ(dialog->GetContextMenu().GetItem(0).GetId(), TemplatePathTranslateHelpDialog::CopyCommandId);
    EXPECT_EQ(dialog->GetContextMenu().GetItem(0).GetText(), Text::MenuCopy.GetString());
}

TEST_F(TemplateHelpDialogTest, RightClickOnEmptySpaceOffersTheSelectedRowOnly)
{
    // A point 5 pixels above the bottom of the list: with nothing selected no menu opens, and with
    // row 7 selected the menu opens for that row, which stays the only one selected.
    POINT below{50, List().GetClientHeight() - 5};
    RightClickAt(below);
    EXPECT_EQ(menusShown, 0);
    EXPECT_EQ(List().GetSelectedCount(), 0);

    List().GetItem(7).SetSelected(true);
    RightClickAt(below);
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(List().GetSelectedIndices(), (std::vector<int>{7}));
}

TEST_F(TemplateHelpDialogTest, ClosingHidesAndShowingAgainKeepsTheState)
{
    List().GetItem(2).SetSelected(true);
    List().GetColumn(0).SetWidth(150);
    // Closing only hides the window, so its selection, column width and rows survive.
    dialog->Close();
    EXPECT_TRUE(::IsWindow(dialog->GetHandle()));
    EXPECT_FALSE(dialog->IsVisible());
    dialog->Show();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(List().GetSelectedIndices(), (std::vector<int>{2}));
    EXPECT_EQ(List().GetColumn(0).GetWidth(), 150);
    EXPECT_EQ(List().GetItemCount(), 10);
}

TEST_F(TemplateHelpDialogTest, ScreenshotOfTheDialog)
{
    List().GetItem(4).SetSelected(true);
    dialog->SetTopMost(true);
    dialog->Update();
    // The predicate is never true, so this only pumps messages for 200 milliseconds to let the
    // dialog paint before the capture.
    VyWindowTest::PumpUntil([] { return false; }, 200);
    std::string path = std::string(VY_TEST_BINARY_DIR) + "/template_help_dialog.png";
    EXPECT_GT(VyScreenshot::SaveWindow(dialog->GetHandle(), path), 0u) << path;
    dialog->SetTopMost(false);
}

} // namespace
