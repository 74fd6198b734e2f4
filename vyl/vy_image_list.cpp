/*
 * Wraps image-list handles. Created lists are owned and go to ImageList_Destroy. The shell's small
 * system list is fetched through a function looked up in shell32 at run time and is held unowned.
 * Each Add method returns the new image's index and raises on -1. VySystemImageList records the
 * list's count when it is built as baseIndex_, so that the program's own images appended
 * afterwards are addressed by their own numbering n.
 */
#include "vyl/vy_image_list.h"
#include "vyl/vy_bmp_image.h"
#include "vyl/vy_icon.h"
#include "vyl/vy_windows_error.h"

namespace {

// {46EB5926-582E-4017-9FDF-E8998DAA0950}
const GUID imageListInterface = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};

HIMAGELIST SystemSmallImageList(uint32_t line)
{
    using Function = HRESULT(WINAPI*)(int, REFIID, void**);
    // Exported by ordinal only on older systems.
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("shell32.dll"), MAKEINTRESOURCEA(727))));
    void* list = nullptr;
    // A missing export becomes E_NOTIMPL, so that it raises the same exception as a failing call,
    // with the HRESULT as the error code.
    HRESULT result = function ? function(1, imageListInterface, &list) : E_NOTIMPL;
    if (FAILED(result)) {
        throw VyWindowsSystemCallException("::SHGetImageList", static_cast<uint32_t>(result), "vy_image_list", line);
    }
    return static_cast<HIMAGELIST>(list);
}

VyIcon IconAt(HIMAGELIST list, int index, UINT flags)
{
    // ImageList_GetIcon creates a new icon for the caller, so it is wrapped as owned.
    HICON icon = ::ImageList_GetIcon(list, index, flags);
    if (!icon) {
        VyUtility::RaiseLastError("::ImageList_GetIcon", "vy_image_list", 94);
    }
    return VyIcon(icon, true);
}

} // namespace

VyImageList::VyImageList(HIMAGELIST list, bool owned)
    : WindowsHandleHolder([list] { ::ImageList_Destroy(list); }, list, owned)
{
}

VyImageList VyImageList::Create(int width, int height, UINT flags, int initialCount, int growth)
{
    HIMAGELIST list = ::ImageList_Create(width, height, flags, initialCount, growth);
    if (!list) {
        VyUtility::RaiseLastError("::ImageList_Create", "vy_image_list", 33);
    }
    return VyImageList(list, true);
}

VyImageList VyImageList::GetSystemSmallImageList()
{
    return VyImageList(SystemSmallImageList(23), false);
}

int VyImageList::AddIcon(const VyIcon& icon) const
{
    // Replacing at index -1 appends the icon, which is what ImageList_AddIcon does, hence the name
    // in the error.
    int index = ::ImageList_ReplaceIcon(GetHandle(), -1, icon.GetHandle());
    if (index == -1) {
        VyUtility::RaiseLastError("ImageList_AddIcon", "vy_image_list", 47);
    }
    return index;
}

int VyImageList::Add(const VyBmpImage& image) const
{
    // With a null mask the image is added without transparency.
    int index = ::ImageList_Add(GetHandle(), image.GetHandle(), nullptr);
    if (index == -1) {
        VyUtility::RaiseLastError("::ImageList_Add", "vy_image_list", 55);
    }
    return index;
}

int VyImageList::Add(const VyBmpImage& image, const VyBmpImage& mask) const
{
    int index = ::ImageList_Add(GetHandle(), image.GetHandle(), mask.GetHandle());
    if (index == -1) {
        VyUtility::RaiseLastError("::ImageList_Add", "vy_image_list", 63);
    }
    return index;
}

int VyImageList::AddMasked(const VyBmpImage& image, COLORREF maskColour) const
{
    // Pixels of maskColour, black by default, become the transparent part of the generated mask.
    int index = ::ImageList_AddMasked(GetHandle(), image.GetHandle(), maskColour);
    if (index == -1) {
        VyUtility::RaiseLastError("::ImageList_AddMasked", "vy_image_list", 77);
    }
    return index;
}

int VyImageList::GetImageCount() const
{
    return ::ImageList_GetImageCount(GetHandle());
}

VyIcon VyImageList::GetIcon(int index, UINT flags) const
{
    return IconAt(GetHandle(), index, flags);
}

VySystemImageList::VySystemImageList() : VySystemImageList(SystemSmallImageList(107))
{
}

// The base is the count at construction time. For example, if the system list holds 40 images
// then, the program's first own image (n = 0) sits at list index 40.
VySystemImageList::VySystemImageList(HIMAGELIST list) : VyImageList(list, false), baseIndex_(GetImageCount())
{
}

// This hides VyImageList::GetIcon rather than overriding it, so a call through a VyImageList
// reference takes the raw list index.
VyIcon VySystemImageList::GetIcon(int n, UINT flags) const
{
    return IconAt(GetHandle(), GetIndex(n), flags);
}
