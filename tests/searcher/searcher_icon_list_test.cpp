#include "vy_gtest.h"
#include "tests/support/icon_list_checks.h"

#include "searcher/searcher_icon_list.h"
#include "vyl/vy_exception.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

using VELKARO::Searcher::IconList;

namespace {

TEST(SearcherIconList, IconsFollowTheSystemImagesInResourceOrderAndASecondRunAppendsThemAgain)
{
    VyTest::ExpectTwoRunsInResourceOrder<IconList>();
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

TEST(SearcherIconList, EveryIconIsAPictureOfItsOwn)
{
    if (!IconList::IsInitialized()) {
        IconList::InitializeIcons();
    }
    std::vector<int> all;
    for (int n = 0; n < IconList::IconCount; ++n) {
        all.push_back(n);
    }
    VyTest::ExpectPicturesOfTheirOwn<IconList>(all);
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
