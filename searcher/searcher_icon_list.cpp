#include "searcher/searcher_icon_list.h"
#include "vyl/vy_exception.h"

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
    for (int n = 0; n < IconCount; ++n) {
        VyIcon icon = VyIcon::LoadById(FirstIconId + n);
        icons->bitmaps.push_back(icon.MakeBitmap());
        icons->imageList.AddIcon(icon);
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
