#include "common_script/icon_list.h"
#include "vyl/vy_exception.h"

#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace VELKARO {

namespace {

struct Icons {
    VySystemImageList imageList;
    std::vector<VyIcon> icons;
    std::vector<VyBmpImage> bitmaps;
};

// Filled on the GUI thread before any other thread exists, read-only afterwards; the icons and
// bitmaps go at process exit, the system image list never.
std::unique_ptr<Icons>& TheIcons()
{
    static std::unique_ptr<Icons> icons;
    return icons;
}

const Icons& Get()
{
    if (!TheIcons()) {
        throw VyInvalidOperationException(typeid(ApplicationIconList));
    }
    return *TheIcons();
}

} // namespace

void ApplicationIconList::InitializeIcons()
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

bool ApplicationIconList::IsInitialized()
{
    return TheIcons() != nullptr;
}

int ApplicationIconList::GetImageIndex(int n)
{
    const Icons& icons = Get();
    if (n < 0 || n >= IconCount) {
        throw std::out_of_range("program icon");
    }
    return icons.imageList.GetIndex(n);
}

const VyIcon& ApplicationIconList::GetIcon(int n)
{
    return Get().icons.at(n);
}

const VyBmpImage& ApplicationIconList::GetBitmap(int n)
{
    return Get().bitmaps.at(n);
}

const VySystemImageList& ApplicationIconList::GetImageList()
{
    return Get().imageList;
}

} // namespace VELKARO
