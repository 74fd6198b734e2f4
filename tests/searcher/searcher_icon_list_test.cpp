#include "vy_gtest.h"

#include "searcher/searcher_icon_list.h"
#include "vyl/vy_exception.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

using VELKARO::Searcher::IconList;

namespace {

TEST(SearcherIconList, IconsFollowTheSystemImagesInResourceOrder)
{
    const int before = VySystemImageList().GetImageCount();
    IconList::InitializeIcons();
    ASSERT_TRUE(IconList::IsInitialized());
    for (int n = 0; n < IconList::IconCount; ++n) {
        EXPECT_EQ(IconList::GetImageIndex(n), before + n);
        EXPECT_EQ(IconList::GetIcon(n).GetHandle(), ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1000 + n)));
        EXPECT_EQ(IconList::GetBitmap(n).GetWidth(), ::GetSystemMetrics(SM_CXSMICON));
        EXPECT_EQ(IconList::GetBitmap(n).GetHeight(), ::GetSystemMetrics(SM_CYSMICON));
    }
    EXPECT_EQ(IconList::GetImageList().GetImageCount(), before + IconList::IconCount);
    EXPECT_THROW(IconList::GetIcon(IconList::IconCount), std::out_of_range);
    EXPECT_THROW(IconList::GetImageIndex(-1), std::out_of_range);
    EXPECT_THROW(IconList::GetImageIndex(IconList::IconCount), std::out_of_range);

    // A second run replaces the list: the new images come after the ones of the first run.
    IconList::InitializeIcons();
    EXPECT_EQ(IconList::GetImageIndex(0), before + IconList::IconCount);
    EXPECT_EQ(IconList::GetImageList().GetImageCount(), before + 2 * IconList::IconCount);
}

// The shell gives one index for all its lists: what the program adds to the small list must not
// put the others out of step, or every shell icon added later would show one of the program's.
TEST(SearcherIconList, TheShellsOtherImageListsStayInStepWithTheSmallOne)
{
    IconList::InitializeIcons();
    using Function = HRESULT(WINAPI*)(int, REFIID, void**);
    const GUID imageListInterface = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("shell32.dll"), MAKEINTRESOURCEA(727))));
    ASSERT_NE(function, nullptr);
    const int smallCount = IconList::GetImageList().GetImageCount();
    void* large = nullptr;
    ASSERT_TRUE(SUCCEEDED(function(0, imageListInterface, &large)));
    EXPECT_EQ(smallCount, ImageList_GetImageCount(static_cast<HIMAGELIST>(large)));

    // A shell icon asked for now lands at the same index in both.
    SHFILEINFOA info{};
    ASSERT_NE(0u, ::SHGetFileInfoA("C:\\windows", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    EXPECT_TRUE(info.iIcon < IconList::GetImageIndex(0) || info.iIcon > IconList::GetImageIndex(IconList::IconCount - 1))
        << info.iIcon;
}

// Draws into a white bitmap and reads the pixels back.
std::vector<COLORREF> PixelsOfImage(HIMAGELIST list, int index, int width, int height)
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

TEST(SearcherIconList, EveryIconIsAPictureOfItsOwn)
{
    if (!IconList::IsInitialized()) {
        IconList::InitializeIcons();
    }
    HIMAGELIST list = IconList::GetImageList().GetHandle();
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
    std::vector<std::vector<COLORREF>> seen;
    for (int n = 0; n < IconList::IconCount; ++n) {
        std::vector<COLORREF> pixels = PixelsOfImage(list, IconList::GetImageIndex(n), width, height);
        const auto coloured = std::count_if(pixels.begin(), pixels.end(), [](COLORREF p) { return p != RGB(255, 255, 255); });
        EXPECT_GT(coloured, width * height / 5) << n;
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), pixels)) << n;
        seen.push_back(pixels);
    }
    // The program's own icon has a large image for the window's caption and task switcher.
    ICONINFO info{};
    HICON large = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1000), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(::GetIconInfo(large, &info));
    BITMAP colour{};
    ::GetObjectA(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, 32);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(large);
}

} // namespace
