// Image lists, and the shell's small system image list with the program's own images after it.
#pragma once

#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>
#include <commctrl.h>

class VyIcon;
class VyBmpImage;

class VyImageList : public VyUtility::WindowsHandleHolder<HIMAGELIST> {
public:
    VyImageList(HIMAGELIST list, bool owned);
    static VyImageList Create(int width, int height, UINT flags, int initialCount, int growth);
    // Not owned: the shell keeps it.
    static VyImageList GetSystemSmallImageList();

    // Each returns the new image's index.
    int AddIcon(const VyIcon& icon) const;
    int Add(const VyBmpImage& image) const;
    int Add(const VyBmpImage& image, const VyBmpImage& mask) const;
    int AddMasked(const VyBmpImage& image, COLORREF maskColour = RGB(0, 0, 0)) const;
    int GetImageCount() const;
    VyIcon GetIcon(int index, UINT flags) const;
};

class VySystemImageList : public VyImageList {
public:
    VySystemImageList();
    explicit VySystemImageList(HIMAGELIST list);

    int GetBaseIndex() const { return baseIndex_; }
    // The list index of the program's n-th own image, appended after the system's.
    int GetIndex(int n) const { return n + baseIndex_; }
    VyIcon GetIcon(int n, UINT flags) const;

private:
    int baseIndex_;
};
