/*
 * Wraps icon handles with their ownership. Icons loaded from the system or from the program's
 * module are held unowned, while icons taken out of a file with ExtractIconEx are owned and handed
 * to DestroyIcon. Every loader turns a null handle into an exception through RaiseLastError.
 * MakeBitmap turns an icon into a small-icon-sized DIB section painted over the menu colour, with
 * every pixel made opaque.
 */
#include "vyl/vy_icon.h"
#include "vyl/vy_bmp_image.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_windows_error.h"

#include <shellapi.h>
#include <climits>
#include <cstdint>

// The lambda captures this handle by value for DestroyIcon, and the owned flag goes along with it
// to WindowsHandleHolder.
VyIcon::VyIcon(HICON icon, bool owned)
    : WindowsHandleHolder([icon] { ::DestroyIcon(icon); }, icon, owned)
{
}

VyIcon VyIcon::LoadSystemIcon(int id)
{
    // A null instance makes LoadIconA look among the predefined system icons, with the id turned
    // into a resource name by MAKEINTRESOURCEA.
    HICON icon = ::LoadIconA(nullptr, MAKEINTRESOURCEA(id));
    if (!icon) {
        VyUtility::RaiseLastError("::LoadIcon", "vy_icon", 26);
    }
    return VyIcon(icon, false);
}

VyIcon VyIcon::LoadByName(const std::string& name)
{
    HICON icon = ::LoadIconA(::GetModuleHandleA(nullptr), name.c_str());
    if (!icon) {
        VyUtility::RaiseLastError("::LoadIcon", "vy_icon", 36);
    }
    return VyIcon(icon, false);
}

VyIcon VyIcon::LoadById(int id)
{
    HICON icon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    if (!icon) {
        VyUtility::RaiseLastError("::LoadIcon", "vy_icon", 46);
    }
    return VyIcon(icon, false);
}

namespace {

VyIcon Extract(const std::string& file, int index, bool large, uint32_t line)
{
    HICON icon = nullptr;
    // Only one icon is asked for; giving the address in just the large or just the small slot,
    // with the other null, picks the size ExtractIconEx fills.
    UINT count = ::ExtractIconExA(file.c_str(), index, large ? &icon : nullptr, large ? nullptr : &icon, 1);
    // A count of zero, UINT_MAX or a slot left null are all taken as failure.
    if (count == 0 || count == UINT_MAX || !icon) {
        VyUtility::RaiseLastError("::ExtractIconEx", "vy_icon", line);
    }
    return VyIcon(icon, true);
}

} // namespace

VyIcon VyIcon::ExtractLarge(const std::string& file, int index)
{
    return Extract(file, index, true, 57);
}

VyIcon VyIcon::ExtractSmall(const std::string& file, int index)
{
    return Extract(file, index, false, 68);
}

int VyIcon::GetIconCount(const std::string& file)
{
    // An index of UINT_MAX, which is -1 as a UINT, makes ExtractIconA return the number of icons
    // in the file instead of an icon, so the handle value is cast back to an int; a null answer
    // reads as zero.
    HICON count = ::ExtractIconA(::GetModuleHandleA(nullptr), file.c_str(), UINT_MAX);
    return static_cast<int>(reinterpret_cast<INT_PTR>(count));
}

// Menus copy their item bitmaps without blending under some systems: the icon is drawn onto the
// menu colour and every pixel made opaque, so that it looks the same where they blend.
VyBmpImage VyIcon::MakeBitmap() const
{
    int width = ::GetSystemMetrics(SM_CXSMICON);
    int height = ::GetSystemMetrics(SM_CYSMICON);
    VyBmpImage bitmap = VyBmpImage::CreateDibSection(width, height, "vy_icon", 91);
    VyDeviceContext context = VyDeviceContext::CreateCompatible();
    // The bitmap is selected into the memory context so that FillRect and DrawIconEx paint into
    // it.
    HGDIOBJ previous = context.SelectObject(bitmap.GetHandle());
    const RECT whole{0, 0, width, height};
    ::FillRect(context.GetHandle(), &whole, ::GetSysColorBrush(COLOR_MENU));
    if (!::DrawIconEx(context.GetHandle(), 0, 0, GetHandle(), width, height, 0, nullptr, DI_NORMAL)) {
        VyUtility::RaiseLastError("::DrawIconEx", "vy_icon", 99);
    }
    // Selecting the previous object back releases the bitmap, and GdiFlush finishes pending
    // drawing before the pixel memory is read directly.
    context.SelectObject(previous);
    ::GdiFlush();
    DIBSECTION section{};
    ::GetObjectA(bitmap.GetHandle(), sizeof(section), &section);
    auto* pixels = static_cast<uint32_t*>(section.dsBm.bmBits);
    // bmBits holds width times height 32-bit pixels, 256 for a 16 by 16 icon; setting the top byte
    // gives each pixel full alpha.
    for (size_t n = 0; n < static_cast<size_t>(width) * static_cast<size_t>(height); ++n) {
        pixels[n] |= 0xFF000000u;
    }
    return bitmap;
}
