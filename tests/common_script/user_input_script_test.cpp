/*
 * Drives the script API's user input dialog through a real window. Each test runs a script
 * statement while a DialogDriver acts on the dialog that the statement opens, then reads script
 * variables back with Evaluate. SetUp creates a top-level owner panel and hands it to the VM as
 * the parent window, so every dialog has an owner. TearDown destroys that panel.
 */
#include "script_test_support.h"
#include "tests/support/vy_dialog_driver.h"
#include "vyl/vy_window_test_support.h"

#include "common_script/user_input_dialog.h"

namespace {

using VyWindowTest::DialogDriver;

// Keys as the keyboard would give them to the focused field.
void Type(HWND dialog, const std::string& text)
{
    // The characters are posted to the edit control, so they are handled from its message queue
    // rather than inside this call. The cast to unsigned char keeps bytes above 127 from being
    // sign-extended into the WPARAM.
    HWND edit = ::GetDlgItem(dialog, VELKARO::UserInputDialogBase::EditId);
    for (char c : text) {
        ::PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
}

class UserInputScriptTest : public ScriptTest::ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        owner.CreateTopLevel();
        vm.SetParentWindow(&owner);
    }
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }

    // Runs the statement while the driver acts on the dialog it opens.
    void RunDriven(const std::string& statement, const DialogDriver::Action& action)
    {
        // The driver is made before Run, so it is already in place when the statement opens the
        // dialog. Found checks afterwards that the action really ran on a dialog.
        DialogDriver driver(::GetCurrentThreadId(), action);
        Run(statement);
        EXPECT_TRUE(driver.Found());
    }

    VyWindowTest::TopPanel owner;
};

TEST_F(UserInputScriptTest, OkGivesTheTypedTextAndTrue)
{
    std::string title;
    std::string explanation;
    RunDriven("asked <- UserInputDialog(\"Chart name\", \"Name of the new chart:\"); shown <- asked.show_dialog();",
              [&](HWND box) {
                  title = DialogDriver::GetText(box);
                  // The dialog's first child is read as the explanation label.
                  explanation = DialogDriver::GetText(::GetWindow(box, GW_CHILD));
                  Type(box, "my chart");
                  DialogDriver::PressButton(box, VELKARO::UserInputDialogBase::OkButtonId);
              });
    EXPECT_EQ("Chart name", title);
    EXPECT_EQ("Name of the new chart:", explanation);
    EXPECT_EQ("true", Evaluate("shown"));
    EXPECT_EQ("my chart", Evaluate("asked.input"));
}

TEST_F(UserInputScriptTest, ClosingGivesFalseAndEmptiesTheInput)
{
    // input gets a value first, to show that closing replaces an earlier value with an empty
    // string rather than keeping it.
    Run("asked <- UserInputDialog(\"t\"); asked.input = \"earlier\";");
    std::string explanation = "unset";
    RunDriven("shown <- asked.show_dialog();", [&](HWND box) {
        explanation = DialogDriver::GetText(::GetWindow(box, GW_CHILD));
        Type(box, "typed but not confirmed");
        ::PostMessageA(box, WM_CLOSE, 0, 0);
    });
    // With only a title given, the explanation label stays empty.
    EXPECT_EQ("", explanation);
    EXPECT_EQ("false", Evaluate("shown"));
    EXPECT_EQ("", Evaluate("asked.input"));
}

TEST_F(UserInputScriptTest, NumberDialogTakesDigitsOnlyAndGivesAString)
{
    // A number given as the title ends up as an empty caption, as checked below.
    Run("asked <- UserInputDialogNumber(); asked.title = 3;");
    std::string title = "unset";
    RunDriven("shown <- asked.show_dialog();", [&](HWND box) {
        title = DialogDriver::GetText(box);
        Type(box, "12x3");
        DialogDriver::PressButton(box, VELKARO::UserInputDialogBase::OkButtonId);
    });
    EXPECT_EQ("", title);
    // The x is not taken by the field, so only the digits reach input, and input is still a
    // string.
    EXPECT_EQ("123", Evaluate("asked.input"));
    EXPECT_EQ("true", Evaluate("typeof asked.input == \"string\""));
}

} // namespace
