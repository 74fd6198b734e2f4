/*
 * Drives the mainstay settings property sheet from inside its own modal loop. RunSheet opens the
 * sheet over a target language string. A DialogDriver callback runs on the same thread once the
 * dialog shows. It records the title, the list rows and a label, optionally selects a row and
 * clicks the set button, then posts OK or Cancel. The tests compare what was seen and the target
 * string afterwards: set only changes the label, and only OK writes the target. The fixture loads
 * the English language library before each test, so the expected strings come from the same string
 * table the sheet uses.
 */
#include "vy_gtest.h"
#include "tests/support/vy_unique_name.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "common/utility.h"
#include "common_script/icon_list.h"
#include "mainstay/settings_property_sheet.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <functional>
#include <string>
#include <vector>

using VELKARO::Mainstay::SettingsPropertySheet;
using VyWindowTest::DialogDriver;

namespace {

// FindRow's answer when no row matches; LocaleRow is the index of the by-locale entry, which the
// listing test checks sits first.
const int NoRow = -1;
const int LocaleRow = 0;

// What the driver callback read while the sheet was open. hasApplyButton starts true so that a
// sheet that never came up cannot pass the no-Apply check.
struct SeenSheet {
    bool found = false;
    std::string title;
    std::vector<std::string> rows;
    std::string labelBefore;
    std::string labelAfter;
    bool hasApplyButton = true;
};

// Reads the entries in index order, so a position in the result is the same index LB_SETCURSEL
// takes.
std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = {};
        ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

// Returns the first child that FindChildWindow's predicate accepts for this class.
HWND FindChildOfClass(HWND parent, const char* className)
{
    return VyTest::FindChildWindow(parent, [&](HWND child) { return VyTest::HasClass(child, className); });
}

// The child of that class whose top-left corner lies at (x, y) of the parent's client area.
HWND FindChildAt(HWND parent, const char* className, int x, int y)
{
    return VyTest::FindChildWindow(
        parent, [&](HWND child) { return VyTest::HasClass(child, className) && VyTest::LiesAt(child, parent, x, y); });
}

// Linear search that returns the first matching index, so with duplicate texts the earliest row
// wins; NoRow when nothing matches.
int FindRow(const std::vector<std::string>& rows, const std::string& text)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == text) {
            return static_cast<int>(i);
        }
    }
    return NoRow;
}

// Opens the sheet over target; the driver selects a row (by text, "" for the locale row,
// nothing when row is empty), presses the set button when asked, then OK or Cancel.
SeenSheet RunSheet(std::string& target, const char* row, bool pressSet, bool confirm,
                   const std::string& picture = std::string())
{
    // Icons are set up once per process; the check keeps later runs from repeating it.
    if (!VELKARO::ApplicationIconList::IsInitialized()) {
        VELKARO::ApplicationIconList::InitializeIcons();
    }
    VyWindowTest::TopPanel owner;
    owner.Create(VyWindow::CreateParameter(nullptr));
    SettingsPropertySheet sheet(target);
    SeenSheet seen;
    // The callback runs while ShowDialog's modal loop is active. Everything it reads must happen
    // before the posted button press lets the sheet close.
    DialogDriver driver(::GetCurrentThreadId(), [&](HWND dialog) {
        seen.found = true;
        seen.title = DialogDriver::GetText(dialog);
        // Records only whether that control of the sheet frame is visible; the listing test
        // expects it hidden.
        seen.hasApplyButton = ::IsWindowVisible(::GetDlgItem(dialog, 0x3021)) != FALSE;
        // The list and the label belong to the current page, not to the sheet frame, so they are
        // looked up inside the page window.
        HWND page = reinterpret_cast<HWND>(::SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND list = FindChildOfClass(page, "ListBox");
        // Several static controls share the page, so the label is picked by its position rather
        // than by class alone.
        HWND label = FindChildAt(page, "Static", 28, 30);
        seen.rows = ListRows(list);
        seen.labelBefore = DialogDriver::GetText(label);
        if (row) {
            // An empty string picks LocaleRow. A name not in the list gives NoRow, and
            // LB_SETCURSEL with -1 leaves no row selected.
            const int index = *row ? FindRow(seen.rows, row) : LocaleRow;
            ::SendMessageA(list, LB_SETCURSEL, index, 0);
        }
        // The click is sent straight to the page and handled before SendMessage returns, so
        // labelAfter reads the label as the set button left it.
        if (pressSet) {
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(SettingsPropertySheet::SetLanguageButtonId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(page, SettingsPropertySheet::SetLanguageButtonId)));
        }
        seen.labelAfter = DialogDriver::GetText(label);
        if (!picture.empty()) {
            VyScreenshot::SaveWindow(dialog, picture);
        }
        ::PostMessageA(dialog, PSM_PRESSBUTTON, confirm ? PSBTN_OK : PSBTN_CANCEL, 0);
    });
    sheet.ShowDialog(owner);
    // seen.found, set inside the callback, is what the tests check.
    driver.Found();
    return seen;
}

class SettingsPropertySheetTest : public ::testing::Test {
protected:
    // Every test starts in English so the expected texts match what the sheet loads.
    void SetUp() override { VELKARO::StringTable::LoadLanguageDll("english.dll"); }
};

TEST_F(SettingsPropertySheetTest, TheSetButtonTakesTheRowOverAndOnlyOkApplies)
{
    namespace Text = VELKARO::StringTable::SettingsPropertySheet;
    // A case gives the target before, the row to select (nullptr for none, "" for the locale row),
    // whether set is pressed, OK or Cancel, the target expected afterwards and the label expected
    // after set.
    struct Case {
        const char* name;
        std::string before;
        const char* row;
        bool pressSet;
        bool confirm;
        std::string after;
        std::string labelAfter;
    };
    // The locale row's text, which the label also shows when the target is empty.
    const std::string byLocale = Text::LanguageDefault.GetString();
    const Case cases[] = {
        {"locale row, set, OK", "japanese.dll", "", true, true, "", byLocale},
        {"library row, set, OK", "", "japanese.dll", true, true, "japanese.dll", "japanese.dll"},
        {"library row, set, Cancel", "english.dll", "japanese.dll", true, false, "english.dll", "japanese.dll"},
        {"library row, OK without set", "english.dll", "japanese.dll", false, true, "english.dll", "english.dll"},
        {"no row, set, OK", "english.dll", nullptr, true, true, "english.dll", "english.dll"},
    };
    // Example: "library row, set, Cancel" starts at english.dll; set turns the label into
    // japanese.dll, but Cancel leaves the target at english.dll.
    for (const Case& c : cases) {
        std::string target = c.before;
        SeenSheet seen = RunSheet(target, c.row, c.pressSet, c.confirm);
        ASSERT_TRUE(seen.found) << c.name;
        // An empty target reads as the locale text, as in the second case, which starts from "".
        EXPECT_EQ(c.before.empty() ? byLocale : c.before, seen.labelBefore) << c.name;
        EXPECT_EQ(c.labelAfter, seen.labelAfter) << c.name;
        EXPECT_EQ(c.after, target) << c.name;
    }
}

TEST_F(SettingsPropertySheetTest, ListsTheLanguageFilesButNoFolder)
{
    namespace Text = VELKARO::StringTable::SettingsPropertySheet;
    // A directory whose name ends in ".dll" inside the language folder, so a listing that matched
    // on the extension alone would show it; the process-unique suffix keeps concurrent runs apart.
    const std::string folder = VELKARO::Utility::GetLanguageDirectoryPath() + "\\folder-" +
                               VyTest::ProcessUniqueSuffix() + ".dll";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    std::string target;
    // No row, no set, Cancel: this run only reads the sheet and saves its picture.
    SeenSheet seen = RunSheet(target, nullptr, false, false, std::string(VY_TEST_BINARY_DIR) + "/settings_sheet.png");
    ::RemoveDirectoryA(folder.c_str());
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(Text::Title.GetString(), seen.title);
    EXPECT_FALSE(seen.hasApplyButton);
    ASSERT_FALSE(seen.rows.empty());
    EXPECT_EQ(Text::LanguageDefault.GetString(), seen.rows[0]);
    EXPECT_NE(NoRow, FindRow(seen.rows, "english.dll"));
    EXPECT_NE(NoRow, FindRow(seen.rows, "japanese.dll"));
    for (const std::string& row : seen.rows) {
        // Checks the name part rather than the full row, so any row naming the folder fails.
        EXPECT_EQ(std::string::npos, row.find("folder-")) << row;
    }
}

} // namespace
