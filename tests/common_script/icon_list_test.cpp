#include "vy_gtest.h"

#include "common_script/icon_list.h"
#include "vyl/vy_exception.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

using VELKARO::ApplicationIconList;

namespace {

TEST(ApplicationIconList, ProgramIconsFollowTheSystemImagesInResourceOrder)
{
    const int before = VySystemImageList().GetImageCount();
    ApplicationIconList::InitializeIcons();
    ASSERT_TRUE(ApplicationIconList::IsInitialized());
    EXPECT_EQ(ApplicationIconList::GetImageIndex(0), before);
    for (int n = 0; n < ApplicationIconList::IconCount; ++n) {
        EXPECT_EQ(ApplicationIconList::GetImageIndex(n), before + n);
        EXPECT_EQ(ApplicationIconList::GetIcon(n).GetHandle(),
                  ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1000 + n)));
        EXPECT_EQ(ApplicationIconList::GetBitmap(n).GetWidth(), ::GetSystemMetrics(SM_CXSMICON));
        EXPECT_EQ(ApplicationIconList::GetBitmap(n).GetHeight(), ::GetSystemMetrics(SM_CYSMICON));
    }
    EXPECT_EQ(ApplicationIconList::GetImageList().GetImageCount(), before + ApplicationIconList::IconCount);
    EXPECT_THROW(ApplicationIconList::GetIcon(18), std::out_of_range);
    EXPECT_THROW(ApplicationIconList::GetImageIndex(-1), std::out_of_range);
}

// Draws into a white bitmap of the list's icon size and reads the pixels back.
template <typename Draw>
std::vector<COLORREF> PixelsDrawnBy(int width, int height, Draw draw)
{
    HDC screen = ::GetDC(nullptr);
    HDC context = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(context, bitmap);
    RECT all{0, 0, width, height};
    ::FillRect(context, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    draw(context);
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

TEST(ApplicationIconList, ImagesInTheListShowTheProgramIcons)
{
    if (!ApplicationIconList::IsInitialized()) {
        ApplicationIconList::InitializeIcons();
    }
    HIMAGELIST list = ApplicationIconList::GetImageList().GetHandle();
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
    // Each image is a picture of its own, not an empty or blank one: a good part of it is not
    // white, and no two of them are the same.
    std::vector<std::vector<COLORREF>> seen;
    for (int n : {0, 2, 7, 12, 17}) {
        std::vector<COLORREF> inList = PixelsDrawnBy(width, height, [&](HDC context) {
            ImageList_Draw(list, ApplicationIconList::GetImageIndex(n), context, 0, 0, ILD_NORMAL);
        });
        int coloured = 0;
        for (COLORREF pixel : inList) {
            coloured += pixel != RGB(255, 255, 255);
        }
        EXPECT_GT(coloured, width * height / 5) << n;
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), inList)) << n;
        seen.push_back(inList);
    }
    // The program icon is a filled square: most of it is coloured.
    std::vector<COLORREF> program = PixelsDrawnBy(width, height, [&](HDC context) {
        ImageList_Draw(list, ApplicationIconList::GetImageIndex(0), context, 0, 0, ILD_NORMAL);
    });
    EXPECT_GT(std::count_if(program.begin(), program.end(), [](COLORREF p) { return p != RGB(255, 255, 255); }),
              width * height * 2 / 3);
}

} // namespace
