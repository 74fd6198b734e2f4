// Bitmaps.
#pragma once

#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>
#include <string>

class VyBmpImage : public VyUtility::WindowsHandleHolder<HBITMAP> {
public:
    VyBmpImage(HBITMAP bitmap, bool owned);
    static VyBmpImage LoadSystemBitmap(int id);
    static VyBmpImage LoadFromFile(const std::string& path);
    static VyBmpImage LoadByName(const std::string& name);

    int GetWidth() const;
    int GetHeight() const;
    // A copy as a 32-bit DIB section, owned.
    VyBmpImage ToDibSection() const;

    // A bottom-up 32-bit DIB section of the given size, owned; the failure names this file's line.
    static VyBmpImage CreateDibSection(int width, int height, const char* fileName, uint32_t line);
};
