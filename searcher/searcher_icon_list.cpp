/*
 * Forwards each static IconList call to one process-wide ProgramIconSet, so every caller shares
 * the same loaded icons, bitmaps and image list.
 */
#include "searcher/searcher_icon_list.h"

#include "common_script/icon_list.h"

namespace VELKARO {
namespace Searcher {

namespace {

ProgramIconSet& TheIcons()
{
    // A function-local static is built once, on first use, from the list's first resource id and
    // icon count.
    static ProgramIconSet icons(IconList::FirstIconId, IconList::IconCount);
    return icons;
}

} // namespace

void IconList::InitializeIcons()
{
    TheIcons().Initialize();
}

bool IconList::IsInitialized()
{
    return TheIcons().IsInitialized();
}

int IconList::GetImageIndex(int n)
{
    return TheIcons().GetImageIndex(n);
}

const VyIcon& IconList::GetIcon(int n)
{
    return TheIcons().GetIcon(n);
}

const VyBmpImage& IconList::GetBitmap(int n)
{
    return TheIcons().GetBitmap(n);
}

const VySystemImageList& IconList::GetImageList()
{
    return TheIcons().GetImageList();
}

} // namespace Searcher
} // namespace VELKARO
