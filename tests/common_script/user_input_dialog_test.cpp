/*
 * Drives UserInputDialog and UserInputDialogNumber as dialogs over a top-level owner panel.
 * DialogDriver::Show opens the dialog, runs an action on its window, then gives back ShowDialog's
 * result. Actions post typed characters to the edit field, press buttons, close, drop files or
 * resize. The tests check the result code, the input text, the styles and the layout in client
 * coordinates. OK gives IDOK and keeps the text, while closing or cancelling gives 0 and an empty
 * input even after typing.
 */
#include "vy_gtest.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_drop_files.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common_script/user_input_dialog.h"


#include <functional>
#include <string>
#include <vector>

using VELKARO::UserInputDialog;
using VELKARO::UserInputDialogBase;
using VELKARO::UserInputDialogNumber;
using VyWindowTest::DialogDriver;

namespace {

const int EditId = UserInputDialogBase::EditId;
const int OkId = UserInputDialogBase::OkButtonId;

// Keys as the keyboard would give them to the focused field.
void Type(HWND dialog, const std::string& text)
{
    // Each byte is posted as one WM_CHAR with a repeat count of 1, so it is queued behind earlier
    // messages and handled by the dialog's own loop.
    HWND edit = ::GetDlgItem(dialog, EditId);
    for (char c : text) {
        ::PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
}

class UserInputDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.CreateTopLevel();
        owner.SetText("Owner of the input dialog");
    }
    // The owner is destroyed after each test, so every test gets a new one.
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }

    // Shows the dialog while the driver acts on it, then returns ShowDialog's result.
    int ShowDriven(UserInputDialogBase& dialog, const DialogDriver::Action& action)
    {
        DialogDriver::Shown shown = DialogDriver::Show(dialog, owner, action);
        // found is false when the driver never saw the dialog; the result is returned anyway.
        EXPECT_TRUE(shown.found);
        return shown.result;
    }

    VyWindowTest::TopPanel owner;
};

TEST_F(UserInputDialogTest, TypedTextIsTheInputAfterOk)
{
    UserInputDialog dialog("Chart name", "Name of the new chart:");
    std::string title, explanation, button;
    int result = ShowDriven(dialog, [&](HWND box) {
        title = DialogDriver::GetText(box);
        // The explanation label is the dialog's first child window.
        explanation = DialogDriver::GetText(::GetWindow(box, GW_CHILD));
        button = DialogDriver::GetText(::GetDlgItem(box, OkId));
        Type(box, "my chart");
        DialogDriver::PressButton(box, OkId);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(UserInputDialogBase::IsAccepted(result));
    EXPECT_EQ(dialog.GetInputText(), "my chart");
    EXPECT_EQ(title, "Chart name");
    EXPECT_EQ(explanation, "Name of the new chart:");
    EXPECT_EQ(button, "OK");
}

TEST_F(UserInputDialogTest, OkWithAnEmptyFieldGivesTheEmptyInput)
{
    UserInputDialog dialog("t", "e");
    // OK with nothing typed still counts as accepted and gives an empty string.
    EXPECT_EQ(ShowDriven(dialog, DialogDriver::Pressing(OkId)), IDOK);
    EXPECT_EQ(dialog.GetInputText(), "");
}

TEST_F(UserInputDialogTest, ClosingTheWindowEndsWithZeroAndNoInput)
{
    UserInputDialog dialog("t", "e");
    int result = ShowDriven(dialog, [](HWND box) {
        Type(box, "typed but not confirmed");
        ::PostMessageA(box, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(UserInputDialogBase::IsAccepted(result));
    // Text typed before closing is not kept, so the input reflects only what was confirmed.
    EXPECT_EQ(dialog.GetInputText(), "");
}

TEST_F(UserInputDialogTest, EnterAcceptsAndEscapeCloses)
{
    UserInputDialog accepted("t", "e");
    EXPECT_EQ(ShowDriven(accepted,
                         [](HWND box) {
                             Type(box, "42");
                             // IDOK and IDCANCEL are the ids that Enter and Escape send in a
                             // dialog, so pressing them stands for those keys.
                             DialogDriver::PressButton(box, IDOK);
                         }),
              IDOK);
    EXPECT_EQ(accepted.GetInputText(), "42");
    UserInputDialog closed("t", "e");
    // Cancel ends with 0, the same as closing, not with IDCANCEL.
    EXPECT_EQ(ShowDriven(closed, DialogDriver::Pressing(IDCANCEL)), 0);
    EXPECT_EQ(closed.GetInputText(), "");
}

TEST_F(UserInputDialogTest, NumberFormTakesDigitsOnly)
{
    UserInputDialogNumber dialog("Count", "How many?");
    int64_t style = 0;
    int result = ShowDriven(dialog, [&](HWND box) {
        style = ::GetWindowLongPtrA(::GetDlgItem(box, EditId), GWL_STYLE);
        // ES_NUMBER makes the edit field refuse letters, so 1a2b3 is kept as 123.
        Type(box, "1a2b3");
        DialogDriver::PressButton(box, OkId);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetInputText(), "123");
    // Of the low 16 style bits, only ES_NUMBER and ES_AUTOHSCROLL are set.
    EXPECT_EQ(style & 0xFFFF, ES_NUMBER | ES_AUTOHSCROLL);
    EXPECT_EQ(style & WS_TABSTOP, WS_TABSTOP);
}

TEST_F(UserInputDialogTest, DroppedFilesPutTheFirstPathIntoTheField)
{
    UserInputDialog dialog("t", "e");
    int result = ShowDriven(dialog, [](HWND box) {
        Type(box, "replaced");
        ::PostMessageA(box, WM_DROPFILES,
                       reinterpret_cast<WPARAM>(VyTest::MakeDropFiles({"C:\\charts\\first.bms", "C:\\charts\\second.bms"})), 0);
        DialogDriver::PressButton(box, OkId);
    });
    EXPECT_EQ(result, IDOK);
    // The typed text is replaced by the first dropped path, not extended by it, and the second
    // path is ignored.
    EXPECT_EQ(dialog.GetInputText(), "C:\\charts\\first.bms");
}

TEST_F(UserInputDialogTest, LayoutFollowsTheWidthAndTheHeightStays)
{
    UserInputDialog dialog("t", "e");
    RECT client{}, edit{}, ok{}, label{}, widerEdit{}, widerOk{}, sizing{};
    int64_t style = 0, extendedStyle = 0;
    ShowDriven(dialog, [&](HWND box) {
        style = ::GetWindowLongPtrA(box, GWL_STYLE);
        extendedStyle = ::GetWindowLongPtrA(box, GWL_EXSTYLE);
        // Gives a control's rectangle in the dialog's client coordinates; id 0 picks the first
        // child, the label.
        auto inClient = [box](int id) {
            RECT r{};
            HWND control = id ? ::GetDlgItem(box, id) : ::GetWindow(box, GW_CHILD);
            ::GetWindowRect(control, &r);
            ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        ::GetClientRect(box, &client);
        label = inClient(0);
        edit = inClient(EditId);
        ok = inClient(OkId);
        RECT window{};
        ::GetWindowRect(box, &window);
        ::SetWindowPos(box, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top,
                       SWP_NOMOVE | SWP_NOZORDER);
        widerEdit = inClient(EditId);
        widerOk = inClient(OkId);
        // The user drags the bottom edge down: the height comes back.
        ::GetWindowRect(box, &window);
        sizing = window;
        sizing.bottom += 80;
        ::SendMessageA(box, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&sizing));
        // sizing.bottom becomes the change the dialog left in the requested bottom edge; 0 means
        // it put the height back.
        sizing.bottom -= window.bottom;
        DialogDriver::PressButton(box, OkId);
    });
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), WS_CAPTION | WS_THICKFRAME);
    // A sizable caption without a system menu, on a tool window.
    EXPECT_EQ(style & WS_SYSMENU, 0);
    EXPECT_EQ(extendedStyle & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_EQ(client.right, 392);
    EXPECT_EQ(client.bottom, 54);
    EXPECT_EQ(label.left, 4);
    EXPECT_EQ(label.top, 4);
    EXPECT_EQ(label.right - label.left, 372);
    EXPECT_EQ(edit.left, 4);
    EXPECT_EQ(edit.top, 24);
    EXPECT_EQ(edit.right - edit.left, 340);
    EXPECT_EQ(edit.bottom - edit.top, 20);
    EXPECT_EQ(ok.left, 348);
    EXPECT_EQ(ok.right - ok.left, 40);
    // Across the width, 4 + 340 edit + 4 + 40 OK + 4 = 392. Widening by 100 goes entirely to the
    // edit, making it 440, and moves OK from 348 to 448.
    EXPECT_EQ(widerEdit.right - widerEdit.left, 440);
    EXPECT_EQ(widerOk.left, 448);
    EXPECT_EQ(sizing.bottom, 0) << "the height stays";
}

TEST_F(UserInputDialogTest, PictureIsWrittenIntoTheBuildFolder)
{
    UserInputDialog dialog("Rename the chart", "New name of the chart file:");
    size_t written = 0;
    ShowDriven(dialog, [&](HWND box) {
        Type(box, "example chart [ANOTHER].bms");
        ::Sleep(200);
        ::SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ::Sleep(300);
        // The picture is taken after the typed text has had time to arrive and the window has been
        // raised topmost and redrawn with its children.
        written = VyScreenshot::SaveWindow(box, std::string(VY_TEST_BINARY_DIR) + "/user_input_dialog.png");
        DialogDriver::PressButton(box, OkId);
    });
    // A file above 1000 bytes is taken as a written image.
    EXPECT_GT(written, 1000u);
}

} // namespace
