// The searcher's settings and its wait box read whole in both languages: every text fits its
// control and no control covers another.
#include "tests/support/dialog_texts_fixture.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_text_fit_check.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "searcher/searcher_entry.h"
#include "searcher/searcher_icon_list.h"
#include "searcher/searcher_settings.h"
#include "vyl/vy_thread.h"

#include <string>

namespace {

using VELKARO::Searcher::EntryPool;
using VELKARO::Searcher::SearcherSettings;
using VELKARO::Searcher::SettingsPropertySheet;
using VyWindowTest::DialogDriver;

// Runs each check through the shared dialog-text fixture. The Japanese subclass sets japanese_
// before the fixture's SetUp, so the same checks run in the second language.
class SearcherDialogTextsTest : public VyTest::DialogTextsFixture {
protected:
    // Icons are set up once per process; the fixture calls this before showing anything.
    void InitializeIcons() override
    {
        if (!VELKARO::Searcher::IconList::IsInitialized()) {
            VELKARO::Searcher::IconList::InitializeIcons();
        }
    }

    void ReadsTheSettings()
    {
        SearcherSettings settings;
        settings.HomeFolder = "Z:\\tmp\\charts";
        SettingsPropertySheet sheet(settings);
        // Starts as a failure message, so a sheet that never appears fails the empty-report check.
        std::string report = "the settings did not come up";
        DialogDriver driver(::GetCurrentThreadId(), [&](HWND dialog) {
            // ReadSheetTexts returns an empty string when every text fits; otherwise the returned
            // text becomes the report.
            report = VyTest::ReadSheetTexts(dialog, Picture("searcher_settings_texts"));
            ::PostMessageA(dialog, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        sheet.ShowDialog(owner_);
        EXPECT_TRUE(driver.Found());
        EXPECT_EQ("", report);
    }

    void ReadsTheWaitBox()
    {
        // Manual-reset event, initially unset. The task blocks on it, so the wait box stays up
        // while its texts are read, for up to 20 seconds.
        HANDLE gate = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        VyFunctionThread task([&] { ::WaitForSingleObject(gate, 20000); });
        task.Start();
        EntryPool::WaitThreadDialog dialog(task);
        std::string report = "the wait box did not come up";
        const DialogDriver::Shown shown = DialogDriver::Show(dialog, owner_, [&](HWND box) {
            report = VyTest::ReadWindowTexts(box, Picture("searcher_wait_box_texts") + ".png");
            ::SetEvent(gate);
        });
        // The task is joined before the handle is closed, so it never waits on a closed handle.
        task.Wait();
        ::CloseHandle(gate);
        EXPECT_TRUE(shown.found);
        EXPECT_EQ("", report);
    }
};

class SearcherDialogTextsJapaneseLocaleTest : public SearcherDialogTextsTest {
protected:
    // Set in the constructor so the fixture's SetUp already sees it.
    SearcherDialogTextsJapaneseLocaleTest() { japanese_ = true; }
};

TEST_F(SearcherDialogTextsTest, TheSettings) { ReadsTheSettings(); }
TEST_F(SearcherDialogTextsJapaneseLocaleTest, TheSettings) { ReadsTheSettings(); }
TEST_F(SearcherDialogTextsTest, TheWaitBox) { ReadsTheWaitBox(); }
TEST_F(SearcherDialogTextsJapaneseLocaleTest, TheWaitBox) { ReadsTheWaitBox(); }

} // namespace
