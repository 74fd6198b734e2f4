/*
 * Wraps a GDI bitmap handle together with a DeleteObject deleter and an ownership flag in
 * WindowsHandleHolder. The loaders take bitmaps from the system's predefined set, from a file or
 * from the executable's resources, and raise the last Windows error on failure with a fixed line
 * number. Width and height are queried from GDI on every call. ToDibSection makes a same-sized
 * 32-bit DIB section and copies the pixels into it by selecting both bitmaps into memory device
 * contexts and blitting.
 */
#include "vyl/vy_bmp_image.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_windows_error.h"

VyBmpImage::VyBmpImage(HBITMAP bitmap, bool owned)
    : WindowsHandleHolder([bitmap] { ::DeleteObject(bitmap); }, bitmap, owned)
{
}

VyBmpImage VyBmpImage::LoadSystemBitmap(int id)
{
    // A null instance handle selects the system's predefined bitmaps by id.
    HBITMAP bitmap = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(id));
    if (!bitmap) {
        VyUtility::RaiseLastError("::LoadBitmap", "vy_bmp_image", 24);
    }
    return VyBmpImage(bitmap, true);
}

VyBmpImage VyBmpImage::LoadFromFile(const std::string& path)
{
    // Zero width and height keep the file's own size; LR_CREATEDIBSECTION gives a DIB section
    // instead of a device-compatible bitmap.
    HANDLE bitmap = ::LoadImageA(::GetModuleHandleA(nullptr), path.c_str(), IMAGE_BITMAP, 0, 0,
                                 LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    if (!bitmap) {
        VyUtility::RaiseLastError("::LoadImage", "vy_bmp_image", 40);
    }
    return VyBmpImage(static_cast<HBITMAP>(bitmap), true);
}

VyBmpImage VyBmpImage::LoadByName(const std::string& name)
{
    HBITMAP bitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), name.c_str());
    if (!bitmap) {
        VyUtility::RaiseLastError("::LoadBitmap", "vy_bmp_image", 50);
    }
    return VyBmpImage(bitmap, true);
}

int VyBmpImage::GetWidth() const
{
    BITMAP info{};
    if (!::GetObjectA(GetHandle(), sizeof(info), &info)) {
        VyUtility::RaiseLastError("::GetObject", "vy_bmp_image", 61);
    }
    return info.bmWidth;
}

int VyBmpImage::GetHeight() const
{
    BITMAP info{};
    if (!::GetObjectA(GetHandle(), sizeof(info), &info)) {
        VyUtility::RaiseLastError("::GetObject", "vy_bmp_image", 71);
    }
    return info.bmHeight;
}

VyBmpImage VyBmpImage::CreateDibSection(int width, int height, const char* fileName, uint32_t line)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up; at 32 bits each pixel takes 4 bytes, so 100
    // by 50 needs 20000 bytes; the pixel pointer is not kept.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        VyUtility::RaiseLastError("::CreateDIBSection", fileName, line);
    }
    return VyBmpImage(bitmap, true);
}

VyBmpImage VyBmpImage::ToDibSection() const
{
    VyBmpImage copy = CreateDibSection(GetWidth(), GetHeight(), "vy_bmp_image", 85);
    VyDeviceContext target = VyDeviceContext::CreateCompatible();
    // The previous object is kept so that the copy can be selected out again before it is
    // returned.
    HGDIOBJ previous = target.SelectObject(copy.GetHandle());
    // Made compatible with target so that the blit between the two contexts works.
    VyDeviceContext source = target.CreateCompatibleDC();
    source.SelectObject(GetHandle());
    if (!::BitBlt(target.GetHandle(), 0, 0, GetWidth(), GetHeight(), source.GetHandle(), 0, 0, SRCCOPY)) {
        VyUtility::RaiseLastError("::BitBlt", "vy_bmp_image", 98);
    }
    // Selecting the previous object back frees the copy's handle from the context before the
    // context is destroyed.
    target.SelectObject(previous);
    return copy;
}
