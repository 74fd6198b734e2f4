/*
 * Exercises the window library's handle wrappers and GDI helpers against real Windows objects:
 * copied and scoped handle holders, icons and the bitmaps made from them, image lists, fonts,
 * device contexts, the clipboard, drag images and a screenshot of a small form. Ownership is
 * checked by whether the underlying handle still works once the wrappers have gone out of scope.
 * Failing system calls are checked through the function, file and line recorded in
 * VyWindowsSystemCallException. The clipboard tests retry because other test programs may hold the
 * clipboard at the same time, and one test holds it from a second thread to see the refusals.
 */
#include "vy_gtest.h"
#include "tests/support/vy_clipboard_text.h"
#include "vy_screenshot.h"
#include "vy_window_test_support.h"

#include "vyl/vy_bmp_image.h"
#include "vyl/vy_clipboard.h"
#include "vyl/vy_control.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_font.h"
#include "vyl/vy_icon.h"
#include "vyl/vy_image_list.h"
#include "vyl/vy_window_utility.h"
#include "vyl/vy_windows_handle_holder.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using VyWindowTest::TopPanel;

namespace {

// Copies of a holder share one ownership: the deleter runs only when the last owning copy goes,
// never for a holder built as not owned, and not at all once any copy has released ownership.
TEST(VyWindowsHandleHolder, LastCopyRunsTheDeleterOnce)
{
    int deleted = 0;
    {
        // The arguments are the deleter, the handle value and whether the holder owns it.
        VyUtility::WindowsHandleHolder<int> first([&] { ++deleted; }, 5, true);
        {
            auto second = first;
            EXPECT_EQ(second.GetHandle(), 5);
        }
        // The original still lives here, so destroying the copy alone must not run the deleter.
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
    {
        VyUtility::WindowsHandleHolder<int> notOwned([&] { ++deleted; }, 6, false);
        auto copy = notOwned;
    }
    EXPECT_EQ(deleted, 1);
    {
        VyUtility::WindowsHandleHolder<int> handedOver([&] { ++deleted; }, 7, true);
        auto copy = handedOver;
        // Ownership is released on the copy, yet the original, destroyed at the same scope end,
        // must not delete either.
        copy.ReleaseOwnership();
    }
    EXPECT_EQ(deleted, 1) << "released ownership holds for every copy";
}

// A scoped holder calls its close function exactly once per handle; moving passes the handle on
// and leaves the source empty.
TEST(VyScopedHandleHolder, ClosesOnceUnlessReleasedAndMovesHandTheHandleOn)
{
    std::vector<int> closed;
    auto close = [&](int handle) { closed.push_back(handle); };
    {
        VyUtility::ScopedHandleHolder<int> scoped(5, close);
        EXPECT_EQ(scoped.Get(), 5);
    }
    EXPECT_EQ(closed, std::vector<int>({5}));
    {
        VyUtility::ScopedHandleHolder<int> first(6, close);
        VyUtility::ScopedHandleHolder<int> second(std::move(first));
        VyUtility::ScopedHandleHolder<int> third(7, close);
        // Move assignment first closes the handle the target held (7), then takes 6 from the
        // moved-from holder.
        third = std::move(second);
        EXPECT_EQ(closed, std::vector<int>({5, 7})) << "the replaced handle closes at once";
        EXPECT_EQ(third.Get(), 6);
    }
    EXPECT_EQ(closed, std::vector<int>({5, 7, 6})) << "a moved-from holder closes nothing";
    {
        VyUtility::ScopedHandleHolder<int> handedOver(8, close);
        // Release hands the handle back without closing it, so 8 never appears in the closed list.
        EXPECT_EQ(handedOver.Release(), 8);
        VyUtility::ScopedHandleHolder<int> reset(9, close);
        // Reset closes 9 at once; the holder's destruction afterwards closes nothing more, so 9
        // appears only once.
        reset.Reset();
        EXPECT_EQ(closed.back(), 9);
    }
    EXPECT_EQ(closed, std::vector<int>({5, 7, 6, 9}));
}

// Builds a 32 by 32 monochrome icon, one bit per pixel and four bytes per row; an all-ones AND
// mask with a zero XOR mask leaves every pixel transparent. The caller owns the returned handle.
HICON MakeIcon()
{
    BYTE andMask[32 * 4];
    BYTE xorMask[32 * 4];
    std::memset(andMask, 0xFF, sizeof(andMask));
    std::memset(xorMask, 0x00, sizeof(xorMask));
    return ::CreateIcon(nullptr, 32, 32, 1, 1, andMask, xorMask);
}

// GetIconInfo fails on a destroyed icon, which makes it a liveness probe; on success it creates
// bitmaps that the caller must delete, hence the two DeleteObject calls.
bool IconAlive(HICON icon)
{
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) {
        return false;
    }
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return true;
}

// The icon is destroyed only when the last owning copy goes, not when an inner copy does.
TEST(VyIcon, OwnedCopiesDestroyOnceWhenTheLastGoes)
{
    HICON handle = MakeIcon();
    ASSERT_NE(handle, nullptr);
    {
        VyIcon first(handle, true);
        {
            VyIcon second = first;
        }
        EXPECT_TRUE(IconAlive(handle));
    }
    EXPECT_FALSE(IconAlive(handle));
}

TEST(VyIcon, SystemIconIsNotOwnedAndMakesASmallBitmap)
{
    // A system icon is loaded as not owned; its bitmap has the system's small icon size.
    VyIcon icon = VyIcon::LoadSystemIcon(32512); // IDI_APPLICATION
    VyBmpImage bitmap = icon.MakeBitmap();
    EXPECT_EQ(bitmap.GetWidth(), ::GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(bitmap.GetHeight(), ::GetSystemMetrics(SM_CYSMICON));
    // ToDibSection makes a new bitmap handle of the same size.
    VyBmpImage copy = bitmap.ToDibSection();
    EXPECT_EQ(copy.GetWidth(), bitmap.GetWidth());
    EXPECT_NE(copy.GetHandle(), bitmap.GetHandle());
    try {
        // No icon resource has this id, so LoadById throws, naming the call and the source file
        // without its extension.
        VyIcon::LoadById(4242);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::LoadIcon");
        EXPECT_STREQ(e.GetFileName(), "vy_icon");
        EXPECT_EQ(e.GetLine(), 46u);
    }
}

// The menu shows the bitmap as it is: what the icon leaves transparent has the menu's colour.
TEST(VyIcon, TheBitmapIsOpaqueWithTheMenuColourWhereTheIconIsTransparent)
{
    // Left half opaque black, right half transparent.
    BYTE andMask[32 * 4];
    BYTE xorMask[32 * 4] = {};
    for (int row = 0; row < 32; ++row) {
        // The two zero bytes make x 0 to 15 of each row opaque, and the two 0xFF bytes make x 16
        // to 31 transparent; the zero XOR mask makes the opaque part black.
        const BYTE bytes[4] = {0x00, 0x00, 0xFF, 0xFF};
        std::memcpy(andMask + row * 4, bytes, 4);
    }
    VyIcon icon(::CreateIcon(nullptr, 32, 32, 1, 1, andMask, xorMask), true);
    VyBmpImage bitmap = icon.MakeBitmap();
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    DIBSECTION section{};
    ASSERT_NE(::GetObjectA(bitmap.GetHandle(), sizeof(section), &section), 0);
    const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
    const COLORREF menu = ::GetSysColor(COLOR_MENU);
    // A COLORREF keeps red in its low byte while a 32-bit DIB pixel is 0x00RRGGBB, so the channels
    // are reassembled in the pixel's order.
    const uint32_t menuPixel = (GetRValue(menu) << 16) | (GetGValue(menu) << 8) | GetBValue(menu);
    struct Point {
        int x;
        uint32_t pixel;
    };
    // The pixels are probed an eighth of the width in from each edge, e.g. x 2 and x 13 for a
    // 16-pixel-wide bitmap. Both must have full alpha: black on the left, and the menu colour
    // where the icon was transparent.
    for (const Point& point : {Point{width / 8, 0xFF000000u}, Point{width - 1 - width / 8, 0xFF000000u | menuPixel}}) {
        EXPECT_EQ(pixels[(height / 2) * width + point.x], point.pixel) << point.x;
    }
}

// Each AddIcon returns the index of the new image, counting from 0; a wrapper built as not owned
// must leave the raw list alive.
TEST(VyImageList, OwnedListTakesIconsAndNotOwnedSurvives)
{
    VyImageList list = VyImageList::Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    VyIcon icon(MakeIcon(), true);
    EXPECT_EQ(list.AddIcon(icon), 0);
    EXPECT_EQ(list.AddIcon(icon), 1);
    EXPECT_EQ(list.GetImageCount(), 2);
    VyIcon back = list.GetIcon(1, ILD_NORMAL);
    EXPECT_TRUE(IconAlive(back.GetHandle()));
    HIMAGELIST raw = ::ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    {
        VyImageList notOwned(raw, false);
    }
    // The count can be read only from a live list, so a count of zero shows the wrapper did not
    // destroy it.
    EXPECT_EQ(::ImageList_GetImageCount(raw), 0) << "still a list";
    EXPECT_TRUE(::ImageList_Destroy(raw));
}

// The list's own images are indexed after the system's: the base index equals the count at start,
// GetIndex(i) is base plus i, and the first added icon lands at the base.
TEST(VySystemImageList, OwnImagesFollowTheSystemOnes)
{
    VySystemImageList list;
    int base = list.GetBaseIndex();
    EXPECT_EQ(base, list.GetImageCount());
    EXPECT_EQ(list.GetIndex(0), base);
    EXPECT_EQ(list.GetIndex(3), base + 3);
    EXPECT_EQ(list.AddIcon(VyIcon(MakeIcon(), true)), base);
    EXPECT_NE(list.GetIcon(0, ILD_NORMAL).GetHandle(), nullptr);
}

TEST(VyFont, DefaultFontIsHeightTwelveShiftJis)
{
    LOGFONTA font{};
    ASSERT_NE(::GetObjectA(VyFont::GetDefaultFont().GetHandle(), sizeof(font), &font), 0);
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_STREQ(font.lfFaceName, "");
    // Equal addresses show that the default font is a single shared instance, not a new font on
    // each call.
    EXPECT_EQ(&VyFont::GetDefaultFont(), &VyFont::GetDefaultFont());
}

// The pitch and family byte reaches the created font unchanged, while height and character set
// follow the given size and Shift JIS.
TEST(VyFont, CreateKeepsThePitchAndFamily)
{
    struct Case {
        const char* label;
        int pitchAndFamily;
    };
    for (const Case& c : {Case{"default", DEFAULT_PITCH | FF_DONTCARE}, Case{"fixed modern", FIXED_PITCH | FF_MODERN},
                          Case{"variable swiss", VARIABLE_PITCH | FF_SWISS}}) {
        VyFont created = VyFont::Create(16, true, c.pitchAndFamily);
        LOGFONTA font{};
        ASSERT_NE(::GetObjectA(created.GetHandle(), sizeof(font), &font), 0) << c.label;
        EXPECT_EQ(font.lfPitchAndFamily, c.pitchAndFamily) << c.label;
        EXPECT_EQ(font.lfHeight, 16) << c.label;
        EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET) << c.label;
    }
}

TEST(VyDeviceContext, SelectObjectGivesBackThePreviousOne)
{
    VyDeviceContext context = VyDeviceContext::CreateCompatible();
    VyBmpImage bitmap = VyBmpImage::CreateDibSection(8, 8, "test", 1);
    HGDIOBJ original = context.SelectObject(bitmap.GetHandle());
    // Each SelectObject returns what it replaced, so selecting the original again gives back the
    // bitmap.
    EXPECT_EQ(context.SelectObject(original), bitmap.GetHandle());
    // A fresh memory context starts with R2_COPYPEN and OPAQUE, which the setters return as the
    // previous values.
    EXPECT_EQ(context.SetROP2(R2_NOT), R2_COPYPEN);
    EXPECT_EQ(context.SetROP2(R2_COPYPEN), R2_NOT);
    EXPECT_EQ(context.SetBkMode(TRANSPARENT), OPAQUE);
    HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ previousBrush = context.SelectObject(brush);
    context.Rectangle({0, 0, 4, 4});
    // The brush is deselected before deletion, because a GDI object selected into a context cannot
    // be deleted.
    context.SelectObject(previousBrush);
    context.DeleteObject(brush);
    try {
        // The handle is already gone, so the second delete fails and throws.
        context.DeleteObject(brush);
        FAIL() << "deleted twice";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::DeleteObject");
        EXPECT_EQ(e.GetLine(), 72u);
    }
}

// The context from a window refers to that window and is released at the end of its scope, before
// the window is destroyed.
TEST(VyDeviceContext, WindowContextIsReleasedWithItsWindow)
{
    TopPanel panel;
    panel.CreateTopLevel();
    {
        VyReleasableDeviceContext context = panel.GetDeviceContext();
        EXPECT_EQ(context.GetWindowHandle(), panel.GetHandle());
        EXPECT_EQ(::WindowFromDC(context.GetHandle()), panel.GetHandle());
    }
    ::DestroyWindow(panel.GetHandle());
}

using VyTest::ReadClipboardText;

// Other test programs share the clipboard: try again while one of them holds it.
bool SetStringRetrying(const std::string& text)
{
    // Up to 100 tries 20 ms apart, about two seconds in all.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (VyClipboard::SetString(text)) {
            return true;
        }
        ::Sleep(20);
    }
    return false;
}

// Shared between the test and the holder thread: 0 while the holder is still trying, 1 once it has
// the clipboard open, -1 if it gave up, and 2 when the test tells it to close.
std::atomic<int> clipboardStage{0};

DWORD WINAPI HoldTheClipboard(LPVOID)
{
    // Held by a window of another thread, as another program would hold it.
    HWND window = ::CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The clipboard is opened with the thread's own window as owner, retried like
    // SetStringRetrying.
    bool opened = false;
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        opened = ::OpenClipboard(window) != FALSE;
        if (!opened) {
            ::Sleep(20);
        }
    }
    clipboardStage = opened ? 1 : -1;
    // The holder keeps dispatching its window's messages while it waits for the test to set stage
    // 2.
    while (clipboardStage == 1) {
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageA(&message);
        }
        ::Sleep(5);
    }
    ::CloseClipboard();
    ::DestroyWindow(window);
    return 0;
}

TEST(VyClipboard, PutsTextAndTheEmptyTextAndReportsAHeldClipboard)
{
    // Both a text with a tab and the empty text must round-trip through the clipboard.
    ASSERT_TRUE(SetStringRetrying("tab\tseparated"));
    EXPECT_EQ(ReadClipboardText(), "tab\tseparated");
    ASSERT_TRUE(SetStringRetrying(""));
    EXPECT_EQ(ReadClipboardText(), "");

    // The stage is reset before the thread starts, so the wait below cannot see a value left from
    // an earlier run.
    clipboardStage = 0;
    // A thread of the system's (a plain host thread cannot call Windows).
    HANDLE holder = ::CreateThread(nullptr, 0, &HoldTheClipboard, nullptr, 0, nullptr);
    ASSERT_NE(holder, nullptr);
    while (clipboardStage == 0) {
        ::Sleep(5);
    }
    ASSERT_EQ(clipboardStage, 1);
    // With the clipboard held elsewhere, SetString returns false instead of throwing, and is not
    // retried here.
    EXPECT_FALSE(VyClipboard::SetString("refused"));
    bool ran = false;
    // Write refuses without calling the filling function when the clipboard cannot be opened.
    EXPECT_FALSE(VyClipboard::Write([&] { ran = true; }));
    EXPECT_FALSE(ran);
    // Stage 2 ends the holder's loop; waiting for the thread makes sure it has closed the
    // clipboard before the next test.
    clipboardStage = 2;
    ::WaitForSingleObject(holder, INFINITE);
    ::CloseHandle(holder);
}

// An exception from the filling function reaches the caller; the loop retries only while Write
// returns false because another program holds the clipboard.
TEST(VyClipboard, FillingFunctionThatRaisesClosesTheClipboard)
{
    bool written = false;
    for (int attempt = 0; attempt < 100 && !written; ++attempt) {
        try {
            written = VyClipboard::Write([] { throw std::runtime_error("fill"); });
        } catch (const std::runtime_error&) {
            written = true;
        }
        if (!written) {
            ::Sleep(20);
        }
    }
    ASSERT_TRUE(written);
    // Open again from this thread's point of view means nobody kept it.
    EXPECT_TRUE(::OpenClipboard(nullptr));
    ::CloseClipboard();
}

TEST(VyDragImage, FlagsFollowTheDrag)
{
    VyImageList list = VyImageList::Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    list.AddIcon(VyIcon(MakeIcon(), true));
    HIMAGELIST taken = ::ImageList_Duplicate(list.GetHandle());
    // The drag image gets its own duplicate of the list's handle.
    VyDragImage drag(taken);
    EXPECT_FALSE(drag.IsDragging());
    // Image 0 is dragged with its hotspot at 2, 2.
    drag.BeginDrag(0, 2, 2);
    EXPECT_TRUE(drag.IsDragging());
    drag.DragEnter(100, 100);
    EXPECT_TRUE(drag.IsShowing());
    VyDragImage::DragMove(110, 105);
    int repainted = 0;
    // RunWhileHidden hides the drag image, runs the function once, and shows the image again
    // afterwards.
    drag.RunWhileHidden(120, 110, [&] {
        EXPECT_FALSE(drag.IsShowing());
        ++repainted;
    });
    EXPECT_EQ(repainted, 1);
    EXPECT_TRUE(drag.IsShowing());
    drag.DragLeave();
    drag.EndDrag();
    // After EndDrag neither dragging nor showing is reported.
    EXPECT_FALSE(drag.IsDragging());
    EXPECT_FALSE(drag.IsShowing());
}

// ---- a picture of a test form, kept in the build folder ----

TEST(VyScreenshot, TestFormIsWrittenAsPng)
{
    // The common controls are initialised before any of the child controls below are created.
    VyWindow::InitializeCommonControls();
    VyWindowTest::TopPanel form;
    form.CreateTopLevel();
    form.SetText("Window library test form");
    form.SetClientSize(320, 160, false);
    VyLabel label;
    // Each child gets the form as parent and its own control id, 1 to 5.
    label.CreateWith(VyWindow::CreateParameter(&form, 1));
    label.SetText("A label with the default font");
    label.SetPositionSize(10, 10, 300, 20);
    label.Show();
    VyPushButton button;
    button.CreateWith(VyWindow::CreateParameter(&form, 2));
    button.SetText("Push");
    button.SetPositionSize(10, 40, 90, 26);
    button.Show();
    VyWindowWithStyle<VyButtonWithCheck, BS_AUTOCHECKBOX> check;
    check.CreateWith(VyWindow::CreateParameter(&form, 3));
    check.SetText("Checked");
    check.SetCheck(true);
    check.SetPositionSize(120, 40, 120, 26);
    check.Show();
    VyEdit edit;
    edit.CreateWith(VyWindow::CreateParameter(&form, 4));
    edit.SetText("edit text");
    edit.SetPositionSize(10, 80, 200, 24);
    edit.Show();
    VyStatusBar status;
    status.CreateWith(VyWindow::CreateParameter(&form, 5));
    // One part whose right edge is -1, so it reaches the right edge of the bar.
    status.SetParts(1, {-1});
    status.SetText(0, "status", 0);
    form.SetPosition(40, 40);
    form.Show();
    form.SetTopMost(true);
    form.Update();
    // The condition is never true, so messages are pumped for the whole period of 200 and painting
    // can finish before the capture.
    VyWindowTest::PumpUntil([] { return false; }, 200);

    // From the screen, with the form on top of other test programs' windows.
    std::string path = std::string(VY_TEST_BINARY_DIR) + "/vy_screenshot_test_form.png";
    // SaveWindow's returned size is compared with three bytes for each pixel of the form's outer
    // size; the path is printed if it fails.
    EXPECT_GT(VyScreenshot::SaveWindow(form.GetHandle(), path),
              static_cast<size_t>(form.GetWidth() * form.GetHeight() * 3))
        << path;
    ::DestroyWindow(form.GetHandle());
}

} // namespace
