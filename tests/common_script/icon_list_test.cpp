#include "vy_gtest.h"

#include "common_script/icon_list.h"
#include "vyl/vy_exception.h"

#include <windows.h>

#include <stdexcept>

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

TEST(ApplicationIconList, ImagesInTheListShowTheProgramIcons)
{
    if (!ApplicationIconList::IsInitialized()) {
        ApplicationIconList::InitializeIcons();
    }
    HIMAGELIST list = ApplicationIconList::GetImageList().GetHandle();
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
    HDC screen = ::GetDC(nullptr);
    HDC context = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(context, bitmap);
    RECT all{0, 0, width, height};
    ::FillRect(context, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, ApplicationIconList::GetImageIndex(12), context, 0, 0, ILD_NORMAL);
    // The icons are coloured squares with a white sign: most of the picture is not white.
    int coloured = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            coloured += ::GetPixel(context, x, y) != RGB(255, 255, 255);
        }
    }
    ::SelectObject(context, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(context);
    EXPECT_GT(coloured, width * height / 2);
}

} // namespace
