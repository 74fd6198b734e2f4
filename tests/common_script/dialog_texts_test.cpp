// The version, user-input and script-output dialogs read whole in both languages: every text
// fits its control and no control covers another.
#include "tests/support/dialog_texts_fixture.h"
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

class CommonDialogTextsTest : public VyTest::DialogTextsFixture {
protected:

    // Shows a modal dialog and reads its texts from inside the callback while the dialog is up. It
    // then posts WM_CLOSE so the modal loop ends and Show returns.
    std::string ReadModal(VyDialog& dialog, const std::string& picture)
    {
        // This stays the report if the callback never runs, so a dialog that never appears also
        // fails the caller's check.
        std::string report = "the dialog did not come up";
        DialogDriver::Shown shown = DialogDriver::Show(dialog, owner_, [&](HWND box) {
            report = VyTest::ReadWindowTexts(box, picture);
            ::PostMessageA(box, WM_CLOSE, 0, 0);
        });
        // found records whether the dialog window was seen at all.
        EXPECT_TRUE(shown.found);
        return report;
    }

    void ReadsTheVersionDialog()
    {
        // A fixed build date and time keep the dialog text the same on every run.
        VELKARO::VersionDialog dialog("Jan  1 2027", "00:00:00");
        // An empty report is the passing result; the picture path names the image taken of the
        // window.
        EXPECT_EQ("", ReadModal(dialog, Picture("version_dialog_texts") + ".png"));
    }

    void ReadsTheUserInputDialog()
    {
        // The texts come from a script.
        VELKARO::UserInputDialog dialog("Rename the chart", "New name of the chart file:");
        EXPECT_EQ("", ReadModal(dialog, Picture("user_input_dialog_texts") + ".png"));
    }

    void ReadsTheOutputDialog()
    {
        VELKARO::OutputDialog dialog("Script output");
        dialog.ShowDialog(owner_);
        dialog.Show();
        // The output dialog is modeless: ShowDialog creates it and Show makes it visible, so it is
        // read as a shown window rather than through ReadModal.
        const std::string report = ReadShownWindow(dialog.GetHandle(), Picture("output_dialog_texts") + ".png");
        dialog.EndDialog(0);
        EXPECT_EQ("", report);
    }
};

class CommonDialogTextsJapaneseLocaleTest : public CommonDialogTextsTest {
protected:
    // Setting japanese_ in the constructor, before the fixture's setup runs, makes every test of
    // this class repeat the checks in Japanese.
    CommonDialogTextsJapaneseLocaleTest() { japanese_ = true; }
};

// Each dialog is read twice, once per fixture, through the same helper method.
TEST_F(CommonDialogTextsTest, TheVersionDialog) { ReadsTheVersionDialog(); }
TEST_F(CommonDialogTextsJapaneseLocaleTest, TheVersionDialog) { ReadsTheVersionDialog(); }
TEST_F(CommonDialogTextsTest, TheUserInputDialog) { ReadsTheUserInputDialog(); }
TEST_F(CommonDialogTextsJapaneseLocaleTest, TheUserInputDialog) { ReadsTheUserInputDialog(); }
TEST_F(CommonDialogTextsTest, TheOutputDialog) { ReadsTheOutputDialog(); }
TEST_F(CommonDialogTextsJapaneseLocaleTest, TheOutputDialog) { ReadsTheOutputDialog(); }

} // namespace
