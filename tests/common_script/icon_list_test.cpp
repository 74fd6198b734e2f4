/*
 * Checks the program's icon list. Its images must follow the system images in resource order, a
 * second run must append them again, and the images must show the program's own pictures.
 */
#include "vy_gtest.h"
#include "tests/support/icon_list_checks.h"

#include "common_script/icon_list.h"
#include "vyl/vy_exception.h"

#include <windows.h>

#include <vector>

using VELKARO::ApplicationIconList;

namespace {

TEST(ApplicationIconList, ProgramIconsFollowTheSystemImagesInResourceOrderAndASecondRunAppendsThemAgain)
{
    VyTest::ExpectTwoRunsInResourceOrder<ApplicationIconList>();
}

TEST(ApplicationIconList, ImagesInTheListShowTheProgramIcons)
{
    // An earlier test may already have initialized the icons, so initialization runs only when it
    // has not.
    if (!ApplicationIconList::IsInitialized()) {
        ApplicationIconList::InitializeIcons();
    }
    VyTest::ExpectPicturesOfTheirOwn<ApplicationIconList>({0, 2, 7, 12, 17});
    // The program icon is a filled square: most of it is coloured.
    HIMAGELIST list = ApplicationIconList::GetImageList().GetHandle();
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
    const std::vector<COLORREF> program =
        VyTest::PixelsOfImage(list, ApplicationIconList::GetImageIndex(0), width, height);
    // More than two thirds of the pixels of the first program icon must be coloured, as they would
    // be for a filled square.
    EXPECT_GT(VyTest::ColouredPixels(program), width * height * 2 / 3);
}

} // namespace
