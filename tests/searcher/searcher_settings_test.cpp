/*
 * Tests that the searcher's settings are read from and written to the ini file, and that the
 * property sheet edits them. Each test gets its own temporary ini file, which SetUp makes the
 * settings path and TearDown removes. Put and Get use the Windows profile API directly, so the
 * stored text is checked without going through SearcherSettings. RunSheet shows the sheet modally
 * over a test owner window. A DialogDriver callback on the same thread edits the controls, records
 * what it saw in a SheetRun, and presses OK or Cancel.
 */
#include "vy_gtest.h"
#include "tests/support/vy_unique_name.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "searcher/searcher_icon_list.h"
#include "searcher/searcher_settings.h"
#include "vyl/vy_ini_file.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <functional>
#include <string>

using VELKARO::Searcher::SearcherSettings;
using VELKARO::Searcher::SettingsPropertySheet;
using VyWindowTest::DialogDriver;

namespace {

class SearcherSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        // The process suffix and the test name keep parallel processes and separate tests from
        // sharing one file.
        ini_ = std::string(temp) + "velkaro-searcher-" + VyTest::ProcessUniqueSuffix() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        ::DeleteFileA(ini_.c_str());
        // The settings functions that take no path, such as the placement and splitter ones, use
        // this path; TearDown resets it to empty.
        VELKARO::SetSettingsFilePath(ini_);
    }
    void TearDown() override
    {
        VELKARO::SetSettingsFilePath("");
        ::DeleteFileA(ini_.c_str());
    }
    void Put(const char* section, const char* key, const char* value)
    {
        ASSERT_TRUE(::WritePrivateProfileStringA(section, key, value, ini_.c_str()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
    }
    std::string Get(const char* section, const char* key)
    {
        char text[256] = {};
        ::GetPrivateProfileStringA(section, key, "(absent)", text, sizeof(text), ini_.c_str());
        return text;
    }

    std::string ini_;
};

TEST_F(SearcherSettingsTest, AFreshFileGivesTheDefaults)
{
    // Every field is set away from its default first, so Read must overwrite each one rather than
    // leave it as it was.
    SearcherSettings settings;
    settings.HomeFolder = "C:\\old";
    settings.AutoDisplayCells = false;
    settings.AsynchronousDisplay = false;
    settings.Language = "english.dll";
    settings.Read(ini_);
    EXPECT_EQ("", settings.HomeFolder);
    EXPECT_TRUE(settings.AutoDisplayCells);
    EXPECT_TRUE(settings.AsynchronousDisplay);
    EXPECT_EQ("", settings.Language);
    // 240 is the splitter position reported when none is stored.
    EXPECT_EQ(240, VELKARO::Searcher::LoadSplitterPosition());
    EXPECT_FALSE(VELKARO::Searcher::IsTestMode());
    WINDOWPLACEMENT placement{};
    EXPECT_FALSE(VELKARO::Searcher::LoadSearcherPlacement(placement));
    EXPECT_EQ("", VELKARO::Searcher::ReadLanguageSetting(ini_));
}

TEST_F(SearcherSettingsTest, PlacementIsStoredAsHexInTheSearchersOwnSection)
{
    WINDOWPLACEMENT zero{};
    VELKARO::Searcher::SaveSearcherPlacement(zero);
    // A 44-byte WINDOWPLACEMENT is written as two hex digits per byte, so an all-zero one gives 88
    // zeros, stored under "VELKAROSeacher" and not under "VELKARO".
    EXPECT_EQ(std::string(88, '0'), Get("VELKAROSeacher", "Placement"));
    EXPECT_EQ("(absent)", Get("VELKARO", "Placement"));

    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWMAXIMIZED;
    placement.rcNormalPosition = RECT{10, 20, 630, 470};
    VELKARO::Searcher::SaveSearcherPlacement(placement);
    WINDOWPLACEMENT read{};
    ASSERT_TRUE(VELKARO::Searcher::LoadSearcherPlacement(read));
    // The round trip must restore every byte, including showCmd and the normal rectangle.
    EXPECT_EQ(0, std::memcmp(&placement, &read, sizeof(read)));

    // Present but empty, or malformed: no placement.
    for (const char* stored : {"", "zz", "0123"}) {
        Put("VELKAROSeacher", "Placement", stored);
        EXPECT_FALSE(VELKARO::Searcher::LoadSearcherPlacement(read)) << stored;
    }
}

TEST_F(SearcherSettingsTest, SplitterTestModeAndBooleansAsStored)
{
    VELKARO::Searcher::SaveSplitterPosition(321);
    EXPECT_EQ(321, VELKARO::Searcher::LoadSplitterPosition());
    // A stored 2 counts as test mode, so the value 1 is not the only one accepted.
    Put("VELKAROSeacher", "TestMode", "2");
    EXPECT_TRUE(VELKARO::Searcher::IsTestMode());

    // "7" reads as true, and Write stores it back as "1".
    Put("Settings", "AutoDisplayCells", "7");
    Put("Settings", "AsynchronousDisplay", "0");
    Put("Settings", "HomeFolder", "Z:\\tmp\\charts");
    Put("Settings", "Language", "japanese.dll");
    SearcherSettings settings;
    settings.Read(ini_);
    EXPECT_TRUE(settings.AutoDisplayCells);
    EXPECT_FALSE(settings.AsynchronousDisplay);
    EXPECT_EQ("Z:\\tmp\\charts", settings.HomeFolder);
    // ReadLanguageSetting reads the language key on its own, apart from Read.
    EXPECT_EQ("japanese.dll", VELKARO::Searcher::ReadLanguageSetting(ini_));
    settings.Write(ini_);
    EXPECT_EQ("1", Get("Settings", "AutoDisplayCells"));
    EXPECT_EQ("0", Get("Settings", "AsynchronousDisplay"));
    EXPECT_EQ("Z:\\tmp\\charts", Get("Settings", "HomeFolder"));
    EXPECT_EQ("japanese.dll", Get("Settings", "Language"));
}

// Walks the page's children in GetWindow order and returns the child of that class at the given
// index, or null when there are fewer.
HWND PageControl(HWND page, int index, const char* className)
{
    HWND found = nullptr;
    int seen = 0;
    for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (VyTest::HasClass(child, className)) {
            // Counted by place from the top, so that the order of the z-list does not matter.
            found = seen++ == index ? child : found;
        }
    }
    return found;
}

// Both check boxes of the settings page, sorted from the top.
void CheckBoxes(HWND page, HWND boxes[2])
{
    boxes[0] = boxes[1] = nullptr;
    for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The low four style bits hold the button type; only auto check boxes are kept.
        if ((::GetWindowLongA(child, GWL_STYLE) & 0xF) != BS_AUTOCHECKBOX) {
            continue;
        }
        RECT place{};
        ::GetWindowRect(child, &place);
        ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
        boxes[place.top < 72 ? 0 : 1] = child;
    }
}

// Holds what the driver saw: whether the dialog appeared, its title and big icon, and the home
// folder edit's text before it was overwritten.
struct SheetRun {
    bool found = false;
    std::string title;
    std::string editBefore;
    HICON icon = nullptr;
};

// The driver edits the settings page (home folder text, both check boxes switched), then
// presses OK or Cancel.
SheetRun RunSheet(SearcherSettings& settings, bool confirm, bool openLanguagePage, const std::string& picture)
{
    // The owner window gives the modal sheet a parent.
    VyWindowTest::TopPanel owner;
    owner.Create(VyWindow::CreateParameter(nullptr));
    if (!VELKARO::Searcher::IconList::IsInitialized()) {
        VELKARO::Searcher::IconList::InitializeIcons();
    }
    SettingsPropertySheet sheet(settings);
    SheetRun run;
    // Runs on this thread once the sheet appears, while ShowDialog's modal loop is still running.
    DialogDriver driver(::GetCurrentThreadId(), [&](HWND dialog) {
        run.found = true;
        run.title = DialogDriver::GetText(dialog);
        run.icon = reinterpret_cast<HICON>(::SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
        HWND page = reinterpret_cast<HWND>(::SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND edit = PageControl(page, 0, "Edit");
        run.editBefore = DialogDriver::GetText(edit);
        ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Z:\\tmp\\typed"));
        HWND boxes[2];
        CheckBoxes(page, boxes);
        for (HWND box : boxes) {
            ::SendMessageA(box, BM_CLICK, 0, 0);
        }
        if (!picture.empty()) {
            VyScreenshot::SaveWindow(dialog, picture);
        }
        // This selects the first row of the language list and clicks its set button; the cases
        // expect Language to end up empty after OK.
        if (openLanguagePage) {
            ::SendMessageA(dialog, PSM_SETCURSEL, 1, 0);
            HWND languagePage = reinterpret_cast<HWND>(::SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
            HWND list = PageControl(languagePage, 0, "ListBox");
            ::SendMessageA(list, LB_SETCURSEL, 0, 0);
            ::SendMessageA(languagePage, WM_COMMAND,
                           MAKEWPARAM(SettingsPropertySheet::SetLanguageButtonId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(languagePage, SettingsPropertySheet::SetLanguageButtonId)));
        }
        ::PostMessageA(dialog, PSM_PRESSBUTTON, confirm ? PSBTN_OK : PSBTN_CANCEL, 0);
    });
    sheet.ShowDialog(owner);
    driver.Found();
    return run;
}

TEST_F(SearcherSettingsTest, OkStoresTheEditedValuesAndCancelLeavesTheRecord)
{
    namespace Text = VELKARO::StringTable::Searcher::SettingsPropertySheet;
    struct Case {
        const char* name;
        bool confirm;
        bool openLanguagePage;
        SearcherSettings expected;
    };
    SearcherSettings start;
    start.HomeFolder = "Z:\\tmp\\home";
    start.AutoDisplayCells = true;
    start.AsynchronousDisplay = false;
    start.Language = "english.dll";
    // The typed folder and both flags flipped, with the language unchanged because its page was
    // never used.
    SearcherSettings edited{"Z:\\tmp\\typed", false, true, "english.dll"};
    SearcherSettings editedWithLocale{"Z:\\tmp\\typed", false, true, ""};
    const Case cases[] = {
        {"OK, language page never opened", true, false, edited},
        {"OK, locale row set", true, true, editedWithLocale},
        {"Cancel", false, true, start},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, because the sheet writes into the object it is
        // given.
        SearcherSettings settings = start;
        SheetRun run = RunSheet(settings, c.confirm, c.openLanguagePage,
                                std::string(VY_TEST_BINARY_DIR) + "/searcher_settings_sheet.png");
        ASSERT_TRUE(run.found) << c.name;
        EXPECT_EQ(Text::Title.GetString(), run.title) << c.name;
        EXPECT_EQ(VELKARO::Searcher::IconList::GetIcon(0).GetHandle(), run.icon) << c.name;
        // The edit showed the home folder of the settings passed in before the driver typed over
        // it.
        EXPECT_EQ(start.HomeFolder, run.editBefore) << c.name;
        EXPECT_EQ(c.expected.HomeFolder, settings.HomeFolder) << c.name;
        EXPECT_EQ(c.expected.AutoDisplayCells, settings.AutoDisplayCells) << c.name;
        EXPECT_EQ(c.expected.AsynchronousDisplay, settings.AsynchronousDisplay) << c.name;
        EXPECT_EQ(c.expected.Language, settings.Language) << c.name;
    }
}

} // namespace
