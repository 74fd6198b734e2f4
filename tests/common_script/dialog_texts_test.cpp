// The version, user-input and script-output dialogs read whole in both languages: every text
// fits its control and no control covers another.
#include "vy_gtest.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_text_fit_check.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "common_script/output_dialog.h"
#include "common_script/user_input_dialog.h"
#include "common_script/version_dialog.h"
#include "vyl/vy_thread.h"

#include <string>

namespace {

using VyWindowTest::DialogDriver;

class CommonDialogTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (japanese_ && ::GetACP() != 932) {
            GTEST_SKIP() << "needs the Japanese code page";
        }
        VELKARO::StringTable::LoadLanguageDll(japanese_ ? "japanese.dll" : "english.dll");
        if (!VELKARO::ApplicationIconList::IsInitialized()) {
            VELKARO::ApplicationIconList::InitializeIcons();
        }
        owner_.CreateTopLevel();
        owner_.SetPositionSize(20, 20, 400, 300);
        owner_.Show();
    }
    void TearDown() override
    {
        if (owner_.GetHandle()) {
            ::DestroyWindow(owner_.GetHandle());
        }
        VELKARO::StringTable::LanguageLibrary.reset();
    }
    std::string Picture(const std::string& name) const { return name + (japanese_ ? "_japanese" : "") + ".png"; }

    std::string ReadModal(VyDialog& dialog, const std::string& picture)
    {
        std::string report = "the dialog did not come up";
        DialogDriver::Shown shown = DialogDriver::Show(dialog, owner_, [&](HWND box) {
            report = VyTest::ReadWindowTexts(box, picture);
            ::PostMessageA(box, WM_CLOSE, 0, 0);
        });
        EXPECT_TRUE(shown.found);
        return report;
    }

    void ReadsTheVersionDialog()
    {
        VELKARO::VersionDialog dialog("Jan  1 2027", "00:00:00");
        EXPECT_EQ("", ReadModal(dialog, Picture("version_dialog_texts")));
    }

    void ReadsTheUserInputDialog()
    {
        // The texts come from a script.
        VELKARO::UserInputDialog dialog("Rename the chart", "New name of the chart file:");
        EXPECT_EQ("", ReadModal(dialog, Picture("user_input_dialog_texts")));
    }

    void ReadsTheOutputDialog()
    {
        VELKARO::OutputDialog dialog("Script output");
        dialog.ShowDialog(owner_);
        dialog.Show();
        std::string report;
        VyFunctionThread user([&] { report = VyTest::ReadWindowTexts(dialog.GetHandle(), Picture("output_dialog_texts")); });
        user.Start();
        VyWindowTest::PumpUntil([&] { return user.IsFinished(); }, 10000);
        user.Wait();
        dialog.EndDialog(0);
        EXPECT_EQ("", report);
    }

    bool japanese_ = false;
    VyWindowTest::TopPanel owner_;
};

class CommonDialogTextsJapaneseLocaleTest : public CommonDialogTextsTest {
protected:
    CommonDialogTextsJapaneseLocaleTest() { japanese_ = true; }
};

TEST_F(CommonDialogTextsTest, TheVersionDialog) { ReadsTheVersionDialog(); }
TEST_F(CommonDialogTextsJapaneseLocaleTest, TheVersionDialog) { ReadsTheVersionDialog(); }
TEST_F(CommonDialogTextsTest, TheUserInputDialog) { ReadsTheUserInputDialog(); }
TEST_F(CommonDialogTextsJapaneseLocaleTest, TheUserInputDialog) { ReadsTheUserInputDialog(); }
TEST_F(CommonDialogTextsTest, TheOutputDialog) { ReadsTheOutputDialog(); }
TEST_F(CommonDialogTextsJapaneseLocaleTest, TheOutputDialog) { ReadsTheOutputDialog(); }

} // namespace
