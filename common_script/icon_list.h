// The programs' own icons (resources 1000 to 1017 of the program's module), kept once for the
// whole process: appended to the shell's small system image list for list views, tool bars and
// menus, and held as icons (window icons) and small bitmaps (menu items).
#pragma once

#include "vyl/vy_bmp_image.h"
#include "vyl/vy_icon.h"
#include "vyl/vy_image_list.h"

#include <memory>

namespace VELKARO {

// A program's icon resources first to first + count - 1 in the shell's small image list, and
// as icons and small bitmaps.
class ProgramIconSet {
public:
    ProgramIconSet(int firstId, int count);
    ProgramIconSet(const ProgramIconSet&) = delete;
    ProgramIconSet& operator=(const ProgramIconSet&) = delete;
    ~ProgramIconSet();

    // A second call takes the image list afresh and appends the icons and bitmaps once more;
    // a failing call leaves the set as it was. Raises the window library's exception when an
    // icon cannot be loaded or converted.
    void Initialize();
    bool IsInitialized() const { return icons_ != nullptr; }

    // Icon n is resource first + n in the image list; the icons and bitmaps of a later call
    // follow those of the earlier ones (n + count for a second call). Raises
    // VyInvalidOperationException before Initialize and std::out_of_range for an n outside them.
    int GetImageIndex(int n) const;
    const VyIcon& GetIcon(int n) const;
    const VyBmpImage& GetBitmap(int n) const;
    // The icons (and bitmaps) held: count for each call.
    int GetIconCount() const;
    const VySystemImageList& GetImageList() const;

private:
    struct Icons;
    const Icons& Get() const;

    int firstId_;
    int count_;
    std::unique_ptr<Icons> icons_;
};

// One program's icon set for the whole process, reached through static functions.
template <int First, int Count>
class ProgramIconList {
public:
    static constexpr int FirstIconId = First;
    static constexpr int IconCount = Count;

    // Called once by the main function before any window exists; a second call takes the image
    // list afresh and appends the icons and bitmaps once more. Raises the window library's
    // exception when an icon cannot be loaded or converted.
    static void InitializeIcons() { Set().Initialize(); }
    static bool IsInitialized() { return Set().IsInitialized(); }

    // Icon n is resource First + n; the image index only for n from 0 to Count - 1, the icons
    // and bitmaps of a second call at n + Count. Raises VyInvalidOperationException before
    // InitializeIcons and std::out_of_range for an n outside them.
    static int GetImageIndex(int n) { return Set().GetImageIndex(n); }
    static const VyIcon& GetIcon(int n) { return Set().GetIcon(n); }
    static const VyBmpImage& GetBitmap(int n) { return Set().GetBitmap(n); }
    static int GetIconCount() { return Set().GetIconCount(); }
    static const VySystemImageList& GetImageList() { return Set().GetImageList(); }

private:
    static ProgramIconSet& Set()
    {
        static ProgramIconSet icons(First, Count);
        return icons;
    }
};

// The converter's icons: resources 1000 to 1017.
class ApplicationIconList : public ProgramIconList<1000, 18> {};

} // namespace VELKARO
