#include "common_script/icon_list.h"
#include "vyl/vy_exception.h"

#include <commctrl.h>

#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace VELKARO {

namespace {

// The shell keeps one image list per size and hands out one index for all of them, so icons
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

} // namespace

struct ProgramIconSet::Icons {
    VySystemImageList imageList;
    std::vector<VyIcon> icons;
    std::vector<VyBmpImage> bitmaps;
};

ProgramIconSet::ProgramIconSet(int firstId, int count) : firstId_(firstId), count_(count) {}

// The icons and bitmaps go at process exit, the system image list never.
ProgramIconSet::~ProgramIconSet() = default;

// Filled on the GUI thread before any other thread exists, read-only afterwards. A second run
// takes the image list afresh and appends its icons and bitmaps to those of the first.
void ProgramIconSet::Initialize()
{
    auto icons = std::make_unique<Icons>();
    if (icons_) {
        icons->icons = icons_->icons;
        icons->bitmaps = icons_->bitmaps;
    }
    const std::vector<HIMAGELIST> others = OtherShellListsInStep(icons->imageList.GetImageCount());
    for (int n = 0; n < count_; ++n) {
        VyIcon icon = VyIcon::LoadById(firstId_ + n);
        icons->bitmaps.push_back(icon.MakeBitmap());
        icons->imageList.AddIcon(icon);
        for (HIMAGELIST other : others) {
            ::ImageList_ReplaceIcon(other, -1, icon.GetHandle());
        }
        icons->icons.push_back(icon);
    }
    icons_ = std::move(icons);
}

const ProgramIconSet::Icons& ProgramIconSet::Get() const
{
    if (!icons_) {
        throw VyInvalidOperationException(typeid(ProgramIconSet));
    }
    return *icons_;
}

int ProgramIconSet::GetImageIndex(int n) const
{
    const Icons& icons = Get();
    if (n < 0 || n >= count_) {
        throw std::out_of_range("program icon");
    }
    return icons.imageList.GetIndex(n);
}

const VyIcon& ProgramIconSet::GetIcon(int n) const
{
    return Get().icons.at(n);
}

const VyBmpImage& ProgramIconSet::GetBitmap(int n) const
{
    return Get().bitmaps.at(n);
}

int ProgramIconSet::GetIconCount() const
{
    return static_cast<int>(Get().icons.size());
}

const VySystemImageList& ProgramIconSet::GetImageList() const
{
    return Get().imageList;
}

} // namespace VELKARO
