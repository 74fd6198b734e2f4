#include "searcher/searcher_icon_list.h"
#include "vyl/vy_exception.h"

#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace VELKARO {
namespace Searcher {

namespace {

struct Icons {
    VySystemImageList imageList;
    std::vector<VyIcon> icons;
    std::vector<VyBmpImage> bitmaps;
};

// Filled on the GUI thread before any other thread exists, read-only afterwards.
std::unique_ptr<Icons>& TheIcons()
{
    static std::unique_ptr<Icons> icons;
    return icons;
}

// The shell keeps one image list per size and hands out one index for all of them, so an icon
// appended to the small list alone would shift every shell icon added later. The other lists
// that are in step with the small one get the program's icons too.
std::vector<HIMAGELIST> OtherShellListsInStep(int count)
{
    using Function = HRESULT(WINAPI*)(int, REFIID, void**);
    static const GUID imageListInterface = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("shell32.dll"), MAKEINTRESOURCEA(727))));
    std::vector<HIMAGELIST> lists;
    if (!function) {
        return lists;
    }
    // Large, extra large, system small and jumbo: every kind but the small one.
    for (int kind : {0, 2, 3, 4}) {
        void* list = nullptr;
        if (SUCCEEDED(function(kind, imageListInterface, &list)) && list &&
            ::ImageList_GetImageCount(static_cast<HIMAGELIST>(list)) == count) {
            lists.push_back(static_cast<HIMAGELIST>(list));
        }
    }
    return lists;
}

const Icons& Get()
{
    if (!TheIcons()) {
        throw VyInvalidOperationException(typeid(IconList));
    }
    return *TheIcons();
}

} // namespace

void IconList::InitializeIcons()
{
    auto icons = std::make_unique<Icons>();
    const std::vector<HIMAGELIST> others = OtherShellListsInStep(icons->imageList.GetImageCount());
    for (int n = 0; n < IconCount; ++n) {
        VyIcon icon = VyIcon::LoadById(FirstIconId + n);
        icons->bitmaps.push_back(icon.MakeBitmap());
        icons->imageList.AddIcon(icon);
        for (HIMAGELIST other : others) {
            ::ImageList_ReplaceIcon(other, -1, icon.GetHandle());
        }
        icons->icons.push_back(icon);
    }
    TheIcons() = std::move(icons);
}

bool IconList::IsInitialized()
{
    return TheIcons() != nullptr;
}

int IconList::GetImageIndex(int n)
{
    const Icons& icons = Get();
    if (n < 0 || n >= IconCount) {
        throw std::out_of_range("searcher icon");
    }
    return icons.imageList.GetIndex(n);
}

const VyIcon& IconList::GetIcon(int n)
{
    return Get().icons.at(n);
}

const VyBmpImage& IconList::GetBitmap(int n)
{
    return Get().bitmaps.at(n);
}

const VySystemImageList& IconList::GetImageList()
{
    return Get().imageList;
}

} // namespace Searcher
} // namespace VELKARO
