// Icons.
#pragma once

#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>
#include <string>

class VyBmpImage;

class VyIcon : public VyUtility::WindowsHandleHolder<HICON> {
public:
    VyIcon(HICON icon, bool owned);
    // The loaded icons belong to the system or the module: not owned.
    static VyIcon LoadSystemIcon(int id);
    static VyIcon LoadByName(const std::string& name);
    static VyIcon LoadById(int id);
    // Extracted icons are owned.
    static VyIcon ExtractLarge(const std::string& file, int index);
    static VyIcon ExtractSmall(const std::string& file, int index);
    static int GetIconCount(const std::string& file);

    // The icon drawn into a 32-bit bitmap of small-icon size (for menu entries).
    VyBmpImage MakeBitmap() const;
};
