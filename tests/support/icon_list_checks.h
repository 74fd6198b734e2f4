// Checks that hold for each program's icon list (the converter's and the searcher's have the
// same static interface): where the images stand in the shell's small list, and that each one
// shows a picture of its own.
#pragma once

#include "vy_gtest.h"
#include "vyl/vy_image_list.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace VyTest {

// After a run of the icon step: icon n is resource 1000 + n, appended after the before images
// the system list already had, and its icon and bitmap follow the earlier ones that the
// program's earlier runs left (none for the first run).
template <typename List>
void ExpectIconsInResourceOrder(int before, int earlier = 0)
{
    for (int n = 0; n < List::IconCount; ++n) {
        EXPECT_EQ(List::GetImageIndex(n), before + n);
        EXPECT_EQ(List::GetIcon(earlier + n).GetHandle(),
                  ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1000 + n)));
        EXPECT_EQ(List::GetBitmap(earlier + n).GetWidth(), ::GetSystemMetrics(SM_CXSMICON));
        EXPECT_EQ(List::GetBitmap(earlier + n).GetHeight(), ::GetSystemMetrics(SM_CYSMICON));
    }
    EXPECT_EQ(List::GetIconCount(), earlier + List::IconCount);
    EXPECT_EQ(List::GetImageList().GetImageCount(), before + List::IconCount);
    EXPECT_THROW(List::GetIcon(earlier + List::IconCount), std::out_of_range);
    EXPECT_THROW(List::GetBitmap(earlier + List::IconCount), std::out_of_range);
    EXPECT_THROW(List::GetImageIndex(-1), std::out_of_range);
    EXPECT_THROW(List::GetImageIndex(List::IconCount), std::out_of_range);
}

// The step run twice: the second takes the system list afresh, its images after those of the
// first, and appends as many icons and bitmaps again (twice the count after two runs).
template <typename List>
void ExpectTwoRunsInResourceOrder()
{
    const int earlier = List::IsInitialized() ? List::GetIconCount() : 0;
    const int before = VySystemImageList().GetImageCount();
    List::InitializeIcons();
    ASSERT_TRUE(List::IsInitialized());
    ExpectIconsInResourceOrder<List>(before, earlier);
    List::InitializeIcons();
    ExpectIconsInResourceOrder<List>(before + List::IconCount, earlier + List::IconCount);
}

// The image drawn into a white bitmap of the given size, its pixels row by row.
inline std::vector<COLORREF> PixelsOfImage(HIMAGELIST list, int index, int width, int height)
{
    HDC screen = ::GetDC(nullptr);
    HDC context = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(context, bitmap);
    RECT all{0, 0, width, height};
    ::FillRect(context, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, index, context, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(::GetPixel(context, x, y));
        }
    }
    ::SelectObject(context, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(context);
    return pixels;
}

inline long ColouredPixels(const std::vector<COLORREF>& pixels)
{
    return static_cast<long>(std::count_if(pixels.begin(), pixels.end(), [](COLORREF p) { return p != RGB(255, 255, 255); }));
}

// Each of the icons is a picture of its own, not an empty or blank one: a good part of it is
// not white, and no two of them are the same.
template <typename List>
void ExpectPicturesOfTheirOwn(const std::vector<int>& icons)
{
    HIMAGELIST list = List::GetImageList().GetHandle();
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
    std::vector<std::vector<COLORREF>> seen;
    for (int n : icons) {
        std::vector<COLORREF> pixels = PixelsOfImage(list, List::GetImageIndex(n), width, height);
        EXPECT_GT(ColouredPixels(pixels), width * height / 5) << n;
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), pixels)) << n;
        seen.push_back(pixels);
    }
}

} // namespace VyTest
