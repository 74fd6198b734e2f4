/*
 * Checks the version dialog as a user would see it. ShowAndRead shows it over an owner of fixed
 * size and, from the driver's callback, reads the caption, the static labels with their client
 * rectangles, the close button, the window and owner rectangles, the focus, two pixels and an
 * optional screenshot, then presses the close button. Seen carries these readings back to the test
 * body, which compares them after the dialog has closed. Further tests close the dialog by
 * WM_CLOSE and by real Enter and Escape presses, and one fixture checks the caption and button
 * text bytes under its own locale.
 */
#include "vy_gtest.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_real_input.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common_script/icon_list.h"
#include "common_script/version_dialog.h"
#include "vyl/vy_utility.h"

#include <string>
#include <vector>

using VELKARO::ApplicationIconList;
using VELKARO::VersionDialog;
using VyWindowTest::DialogDriver;

namespace {

// What the driver saw of the dialog.
struct Seen {
    std::string title;
    std::vector<std::string> labels;
    std::vector<RECT> labelPlaces;
    std::string button;
    RECT buttonPlace{};
    RECT window{};
    RECT owner{};
    HWND focus = nullptr;
    bool active = false;
    HWND buttonHandle = nullptr;
    // One pixel inside the icon area and one outside it; the tests only ask that the two differ.
    COLORREF iconPixel = 0;
    COLORREF background = 0;
    size_t pictureSize = 0;
};

// GetWindowRect gives screen coordinates. Mapping both POINTs of the RECT at once shifts left/top
// and right/bottom by the dialog's client origin.
RECT InClient(HWND box, HWND control)
{
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class VersionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The icon list is process-wide, so it is set up once, by the first test that needs it.
        if (!ApplicationIconList::IsInitialized()) {
            ApplicationIconList::InitializeIcons();
        }
        owner.CreateTopLevel();
        // A known owner position and size give the centring check a fixed reference.
        owner.SetPositionSize(100, 100, 600, 400);
    }
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }

    // Shows the dialog, reads it back from the driver's thread and presses the close button.
    int ShowAndRead(VersionDialog& dialog, Seen& seen, const std::string& picture = std::string())
    {
        // The dialog is raised to topmost and repainted synchronously, and the callback then
        // sleeps 300 ms, so the pixels and the screenshot come from a finished paint.
        DialogDriver::Shown shown = DialogDriver::Show(dialog, owner, [&](HWND box) {
            ::SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::Sleep(300);
            seen.title = DialogDriver::GetText(box);
            // Walks the dialog's direct children in z-order and keeps only the Static ones, in
            // that order; the label checks index by this order.
            for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
                char name[32] = {};
                ::GetClassNameA(child, name, sizeof(name));
                if (std::string(name) == "Static") {
                    seen.labels.push_back(DialogDriver::GetText(child));
                    seen.labelPlaces.push_back(InClient(box, child));
                }
            }
            seen.buttonHandle = ::GetDlgItem(box, VersionDialog::CloseButtonId);
            seen.button = DialogDriver::GetText(seen.buttonHandle);
            seen.buttonPlace = InClient(box, seen.buttonHandle);
            ::GetWindowRect(box, &seen.window);
            ::GetWindowRect(owner.GetHandle(), &seen.owner);
            // cbSize must be set before GetGUIThreadInfo. The focus is read for the dialog's own
            // thread, which may differ from the driver's.
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            ::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &info);
            seen.focus = info.hwndFocus;
            seen.active = info.hwndActive == box;
            HDC context = ::GetDC(box);
            // (26, 26) is 16 pixels into the icon drawn at (10, 10). (5, 90) lies left of it and
            // below it, on the background.
            seen.iconPixel = ::GetPixel(context, 10 + 16, 10 + 16);
            seen.background = ::GetPixel(context, 5, 90);
            ::ReleaseDC(box, context);
            if (!picture.empty()) {
                // A screenshot is saved only when a path was given.
                seen.pictureSize = VyScreenshot::SaveWindow(box, picture);
            }
            // The button is pressed last, because the handles read above stop being valid once the
            // dialog closes.
            DialogDriver::PressButton(box, VersionDialog::CloseButtonId);
        });
        EXPECT_TRUE(shown.found);
        return shown.result;
    }

    VyWindowTest::TopPanel owner;
};

TEST_F(VersionDialogTest, LabelsButtonAndPlaces)
{
    // The date is passed in the __DATE__ layout, and the third label below expects it shown as
    // year/month/day.
    VersionDialog dialog("Dec  5 2026", "09:07:03");
    Seen seen;
    // The close button ends the dialog with 0.
    EXPECT_EQ(ShowAndRead(dialog, seen, std::string(VY_TEST_BINARY_DIR) + "/version_dialog.png"), 0);
    EXPECT_EQ(seen.title, "version information");
    EXPECT_EQ(seen.button, "X");
    EXPECT_EQ(seen.labels,
              (std::vector<std::string>{"VELKARO", "version 1.0.0", "Build at : 2026/12/05 09:07:03"}));
    ASSERT_EQ(seen.labelPlaces.size(), 3u);
    // Each label ends where the label below it or the button starts: its rectangle beyond its
    // text would lie under them.
    const std::vector<RECT> places{{60, 12, 226, 28}, {60, 28, 160, 44}, {60, 44, 260, 68}};
    // The index streamed after each check names the label that failed.
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(seen.labelPlaces[i].left, places[i].left) << i;
        EXPECT_EQ(seen.labelPlaces[i].top, places[i].top) << i;
        EXPECT_EQ(seen.labelPlaces[i].right, places[i].right) << i;
        EXPECT_EQ(seen.labelPlaces[i].bottom, places[i].bottom) << i;
    }
    EXPECT_EQ(seen.buttonPlace.left, 230);
    EXPECT_EQ(seen.buttonPlace.top, 12);
    EXPECT_EQ(seen.buttonPlace.right, 270);
    EXPECT_EQ(seen.buttonPlace.bottom, 36);
    // GetWindowRect gives the outer size, frame included: 300 by 108.
    EXPECT_EQ(seen.window.right - seen.window.left, 300);
    EXPECT_EQ(seen.window.bottom - seen.window.top, 108);
    // Centred on the owner.
    EXPECT_NEAR((seen.window.left + seen.window.right) / 2, (seen.owner.left + seen.owner.right) / 2, 1);
    EXPECT_NEAR((seen.window.top + seen.window.bottom) / 2, (seen.owner.top + seen.owner.bottom) / 2, 1);
    // A thread keeps a focus only while its window is active; other test programs on the same
    // display may hold the activation.
    if (seen.active) {
        EXPECT_EQ(seen.focus, seen.buttonHandle);
    }
    EXPECT_NE(seen.iconPixel, seen.background) << "the program icon is drawn at (10, 10)";
    // More than 1000 bytes shows that a real image was written, not an empty file.
    EXPECT_GT(seen.pictureSize, 1000u);
}

TEST_F(VersionDialogTest, BuildTimeIsTheCallersOwn)
{
    // With no arguments, the dialog uses the compile date and time that its default arguments
    // give.
    VersionDialog dialog;
    Seen seen;
    ShowAndRead(dialog, seen);
    ASSERT_EQ(seen.labels.size(), 3u);
    // Only the first 22 characters are compared. "Build at : " is 11 of them and "2026/12/05 "
    // another 11, so the date is checked and the seconds, which may differ between the two
    // compilations, are not.
    const std::string expected = std::string("Build at : ") + VyUtility::CompileDateToString(__DATE__) + " " + __TIME__;
    // This file and the dialog's default arguments were compiled together, within seconds.
    EXPECT_EQ(seen.labels[2].substr(0, 22), expected.substr(0, 22));
}

TEST_F(VersionDialogTest, ClosingByTheCaptionAlsoEndsWithZero)
{
    VersionDialog dialog;
    // WM_CLOSE is posted from the caption path instead of pressing the button; the result must
    // still be 0.
    DialogDriver::Shown shown =
        DialogDriver::Show(dialog, owner, [](HWND box) { ::PostMessageA(box, WM_CLOSE, 0, 0); });
    EXPECT_EQ(shown.result, 0);
    EXPECT_TRUE(shown.found);
}

// Enter and Escape from the keyboard, with the focus where the dialog put it.
class VersionDialogRealInputTest : public VersionDialogTest {};

TEST_F(VersionDialogRealInputTest, EnterAndEscapeCloseIt)
{
    // Each key gets a fresh dialog, and name labels every failure message.
    for (const auto& [name, key] : {std::pair{"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}}) {
        VersionDialog dialog;
        HWND focus = nullptr, button = nullptr;
        bool closedByKey = false;
        DialogDriver::Shown shown = DialogDriver::Show(dialog, owner, [&](HWND box) {
            button = ::GetDlgItem(box, VersionDialog::CloseButtonId);
            // Waits up to 3000 ms for the close button to hold the keyboard focus and keeps the
            // last focus seen for the check below. The key is pressed even if the wait times out.
            VyTest::WaitUntil([&] { return (focus = VyTest::KeyboardFocus()) == button; }, 3000);
            VyTest::PressKey(static_cast<WORD>(key));
            // If the key has not closed the dialog within 3000 ms, WM_CLOSE ends it, so Show
            // returns and the failure is reported instead of hanging.
            closedByKey = VyTest::WaitUntil([box] { return !::IsWindow(box); }, 3000);
            if (!closedByKey) {
                ::PostMessageA(box, WM_CLOSE, 0, 0);
            }
        });
        EXPECT_TRUE(shown.found) << name;
        EXPECT_EQ(focus, button) << name << ": the close button has the keyboard focus";
        EXPECT_TRUE(closedByKey) << name;
        EXPECT_EQ(shown.result, 0) << name;
    }
}

class VersionDialogJapaneseLocaleTest : public VersionDialogTest {};

TEST_F(VersionDialogJapaneseLocaleTest, TitleAndButtonAreJapanese)
{
    VersionDialog dialog("Jan  1 2027", "00:00:00");
    Seen seen;
    ShowAndRead(dialog, seen, std::string(VY_TEST_BINARY_DIR) + "/version_dialog_japanese.png");
    // The expected caption and button text are compared as raw multibyte bytes.
    EXPECT_EQ(seen.title, "\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\x8F\xEE\x95\xF1");
    EXPECT_EQ(seen.button, "\x95\xC2");
    ASSERT_EQ(seen.labels.size(), 3u);
    // The build label keeps its English text and year/month/day order under this fixture too.
    EXPECT_EQ(seen.labels[2], "Build at : 2027/01/01 00:00:00");
}

} // namespace
