/*
 * Tests the script output dialog, a hidden tool window with a read-only edit control to which text
 * is appended. The fixture makes an owner window and creates the dialog under it with ShowDialog.
 * The tests cover style and layout, how LF and CR LF are stored and read back, appends at the end,
 * hiding on close, clearing, and appends from several threads. They also check what appends do
 * before the window exists and after its owner is gone. GetText returns the edit's text with CR LF
 * turned back into LF.
 */
#include "vy_gtest.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common_script/output_dialog.h"
#include "vyl/vy_thread.h"

#include <memory>
#include <string>
#include <vector>

using VELKARO::OutputDialog;
using VyWindowTest::PumpUntil;

namespace {

class OutputDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The owner window must exist before ShowDialog, which creates the dialog as a window it
        // owns.
        owner.CreateTopLevel();
        dialog.ShowDialog(owner);
    }
    void TearDown() override
    {
        // A test may already have destroyed the dialog window, so the dialog is ended only while
        // it still has a handle.
        if (dialog.GetHandle()) {
            dialog.EndDialog(0);
        }
        ::DestroyWindow(owner.GetHandle());
    }
    // What the edit really holds, line ends as they are.
    std::string RawText() const { return dialog.GetEdit().GetText(); }
    // EM_GETLINECOUNT counts the empty line after a final line break, so text ending in CR LF
    // reports one more line than it holds.
    LRESULT LineCount() const { return dialog.GetEdit().SendMessage(EM_GETLINECOUNT, 0, 0); }

    VyWindowTest::TopPanel owner;
    // Declared after owner, so it is built after the owner and destroyed before it.
    OutputDialog dialog{"Script output"};
};

TEST_F(OutputDialogTest, IsCreatedHiddenWithAReadOnlyEditFillingIt)
{
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(dialog.GetText(), "");
    // The qualified call reads the window caption, while the dialog's own GetText reads the edit.
    EXPECT_EQ(dialog.VyWindow::GetText(), "Script output");
    EXPECT_EQ(dialog.GetWindowLongPtrA(GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_EQ(dialog.GetWindowLongPtrA(GWL_STYLE) & (WS_SYSMENU | WS_THICKFRAME), WS_SYSMENU | WS_THICKFRAME);
    const VyWindow& edit = dialog.GetEdit();
    const int64_t style = edit.GetWindowLongPtrA(GWL_STYLE);
    EXPECT_EQ(style & 0xFFFF, ES_READONLY | ES_MULTILINE) << "no automatic scrolling styles";
    EXPECT_EQ(style & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL);
    EXPECT_EQ(edit.GetWindowLongPtrA(GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(edit.GetWindowLongPtrA(GWLP_ID), 0);
    EXPECT_EQ(style & WS_VISIBLE, WS_VISIBLE);
    EXPECT_EQ(edit.SendMessage(EM_GETLIMITTEXT, 0, 0), 0x200000);
    // The edit sits 2 pixels in from every side: 550 - 2 - 2 = 546 wide and 350 - 2 - 2 = 346
    // high.
    EXPECT_EQ(dialog.GetClientWidth(), 550);
    EXPECT_EQ(dialog.GetClientHeight(), 350);
    EXPECT_EQ(edit.GetPositionInParent().x, 2);
    EXPECT_EQ(edit.GetPositionInParent().y, 2);
    EXPECT_EQ(edit.GetWidth(), 546);
    EXPECT_EQ(edit.GetHeight(), 346);
}

TEST_F(OutputDialogTest, BareLineFeedsBecomeLineBreaks)
{
    dialog.AppendText("first\nsecond");
    // AppendText stores a bare LF as CR LF, so the edit counts two lines, and GetText turns the
    // pair back into LF.
    EXPECT_EQ(RawText(), "first\r\nsecond");
    EXPECT_EQ(LineCount(), 2);
    EXPECT_EQ(dialog.GetText(), "first\nsecond");
}

TEST_F(OutputDialogTest, CarriageReturnLineFeedStaysAsItIs)
{
    dialog.AppendText("a\r\nb\r\n");
    dialog.AppendLine("c");
    dialog.AppendText("d");
    // An existing CR LF is not doubled, and AppendLine ends its text with CR LF.
    EXPECT_EQ(RawText(), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(dialog.GetText(), "a\nb\nc\nd");
}

TEST_F(OutputDialogTest, AppendsLandAtTheEndWhereverTheCaretIs)
{
    dialog.AppendLine("one");
    dialog.GetEdit().SendMessage(EM_SETSEL, 0, 1); // the user selects the start
    dialog.AppendLine("two");
    // The append goes after "one\n" and does not replace the selected first character.
    EXPECT_EQ(dialog.GetText(), "one\ntwo\n");
}

TEST_F(OutputDialogTest, ClosingHidesAndKeepsTheText)
{
    dialog.AppendLine("kept");
    dialog.ShowOnTop();
    EXPECT_TRUE(dialog.IsVisible());
    dialog.PostMessage(WM_CLOSE, 0, 0);
    // The close is posted, so messages must be pumped before the dialog hides. The window stays
    // alive and keeps its text.
    EXPECT_TRUE(PumpUntil([&] { return !dialog.IsVisible(); }));
    EXPECT_TRUE(::IsWindow(dialog.GetHandle()));
    EXPECT_EQ(dialog.GetText(), "kept\n");
    dialog.ShowOnTop();
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.GetText(), "kept\n");
}

TEST_F(OutputDialogTest, ShowOnTopKeepsPlaceAndSize)
{
    dialog.SetPositionSize(30, 40, 400, 300);
    RECT before = dialog.GetRectangle();
    // ShowOnTop only brings the window forward: the rectangle set just before stays the same.
    dialog.ShowOnTop();
    RECT after = dialog.GetRectangle();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(OutputDialogTest, ClearTextEmptiesIt)
{
    dialog.AppendText("x\ny");
    dialog.ClearText();
    EXPECT_EQ(dialog.GetText(), "");
    // After clearing, appending starts again from an empty edit.
    dialog.AppendText("z");
    EXPECT_EQ(dialog.GetText(), "z");
}

TEST_F(OutputDialogTest, WorkerThreadsAppendWholeLinesWhileTheWindowThreadPumps)
{
    // Three workers and the window thread each write 60 lines, 240 in all.
    const int linesPerThread = 60;
    std::vector<std::unique_ptr<VyFunctionThread>> workers;
    for (int t = 0; t < 3; ++t) {
        workers.push_back(std::make_unique<VyFunctionThread>([this, t] {
            for (int i = 0; i < linesPerThread; ++i) {
                // Unix line ends from one worker, Windows ones from the others.
                if (t == 0) {
                    dialog.AppendText("worker " + std::to_string(t) + " line " + std::to_string(i) + "\n");
                } else {
                    dialog.AppendLine("worker " + std::to_string(t) + " line " + std::to_string(i));
                }
            }
        }));
        workers.back()->Start();
    }
    for (int i = 0; i < linesPerThread; ++i) {
        dialog.AppendLine("window thread line " + std::to_string(i));
        // The window thread pumps messages between its own appends, so the dialog keeps handling
        // messages while the workers append.
        VyForm::PumpMessages();
    }
    // Waits up to 20000 for every worker to finish, pumping messages meanwhile.
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (auto& worker : workers) {
                if (!worker->IsFinished()) {
                    return false;
                }
            }
            return true;
        },
        20000));
    const std::string text = dialog.GetText();
    // No CR may survive GetText, whichever line end a source used.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // The whole text ends in a line feed, so the last piece needs one too; a missing LF means
        // a line was cut.
        ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(lines.size(), size_t(4 * linesPerThread));
    // That is 240 lines plus the empty line after the last line break.
    EXPECT_EQ(LineCount(), 4 * linesPerThread + 1);
    // Each source's lines are whole and in their own order.
    for (const std::string prefix : {"worker 0 line ", "worker 1 line ", "worker 2 line ", "window thread line "}) {
        int next = 0;
        for (const std::string& line : lines) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                EXPECT_EQ(line, prefix + std::to_string(next));
                ++next;
            }
        }
        // All 60 lines of the source must have been found.
        EXPECT_EQ(next, linesPerThread) << prefix;
    }
}

TEST(OutputDialogBeforeShown, TextAppendedWhileHiddenIsThereWhenFirstShown)
{
    VyWindowTest::TopPanel owner;
    owner.CreateTopLevel();
    auto dialog = std::make_unique<OutputDialog>("Output before shown");
    dialog->ShowDialog(owner);
    // Text appended after the window is created but before it is first shown is kept.
    dialog->AppendText("ready\n");
    dialog->ShowOnTop();
    EXPECT_EQ(dialog->GetText(), "ready\n");
    // Destroying the object takes its window along.
    HWND handle = dialog->GetHandle();
    // Resetting the pointer runs the destructor, which must destroy the window.
    dialog.reset();
    EXPECT_FALSE(::IsWindow(handle));
    ::DestroyWindow(owner.GetHandle());
}

TEST(OutputDialogWithoutWindow, AppendsAfterTheOwnerWentDoNothing)
{
    OutputDialog dialog("Output of a closed window");
    dialog.AppendText("before the window");
    // Before ShowDialog there is no window, and the appended text is dropped rather than kept.
    EXPECT_EQ(dialog.GetText(), "");
    auto owner = std::make_unique<VyWindowTest::TopPanel>();
    owner->CreateTopLevel();
    dialog.ShowDialog(*owner);
    dialog.AppendLine("while it lives");
    EXPECT_EQ(dialog.GetText(), "while it lives\n");
    HWND handle = dialog.GetHandle();
    ::DestroyWindow(owner->GetHandle()); // takes the owned dialog along
    // Destroying the owner destroyed the dialog window as well.
    EXPECT_FALSE(::IsWindow(handle));
    dialog.AppendText("after");
    dialog.ClearText();
    // Once the window is gone, appending and clearing do nothing, and GetText gives an empty
    // string.
    EXPECT_EQ(dialog.GetText(), "");
    // Windows made afterwards, which may get the old handle, are left alone by the object's end.
    std::vector<std::unique_ptr<VyWindowTest::TopPanel>> others;
    {
        auto secondOwner = std::make_unique<VyWindowTest::TopPanel>();
        secondOwner->CreateTopLevel();
        // gone lives in this block, so its destructor runs only after the four new windows exist,
        // and it must leave them alone.
        OutputDialog gone("gone");
        gone.ShowDialog(*secondOwner);
        ::DestroyWindow(secondOwner->GetHandle());
        for (int i = 0; i < 4; ++i) {
            others.push_back(std::make_unique<VyWindowTest::TopPanel>());
            others.back()->CreateTopLevel();
        }
    }
    for (auto& other : others) {
        EXPECT_TRUE(::IsWindow(other->GetHandle()));
        ::DestroyWindow(other->GetHandle());
    }
}

TEST(OutputDialogPicture, IsWrittenIntoTheBuildFolder)
{
    VyWindowTest::TopPanel owner;
    owner.CreateTopLevel();
    OutputDialog dialog("Script output");
    dialog.ShowDialog(owner);
    dialog.AppendText("print(\"hello\") from a script\nsecond line\r\n");
    dialog.AppendLine("Error: the index 'x' does not exist");
    dialog.SetPosition(60, 60);
    dialog.ShowOnTop();
    // Topmost keeps other windows from covering the dialog in the picture.
    dialog.SetTopMost(true);
    dialog.Update();
    // The condition never holds, so this just pumps messages for 300 to let the window paint.
    PumpUntil([] { return false; }, 300);
    const std::string path = std::string(VY_TEST_BINARY_DIR) + "/output_dialog.png";
    // SaveWindow must return more than 1000, and the path is streamed out on failure.
    EXPECT_GT(VyScreenshot::SaveWindow(dialog.GetHandle(), path), 1000u) << path;
    dialog.EndDialog(0);
    ::DestroyWindow(owner.GetHandle());
}

} // namespace
