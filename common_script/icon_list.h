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

    // A second call replaces the set. Raises the window library's exception when an icon
    // cannot be loaded or converted.
    void Initialize();
    bool IsInitialized() const { return icons_ != nullptr; }

    // Icon n is resource first + n. Raises VyInvalidOperationException before Initialize and
    // std::out_of_range for an n outside the set.
    int GetImageIndex(int n) const;
    const VyIcon& GetIcon(int n) const;
    const VyBmpImage& GetBitmap(int n) const;
    const VySystemImageList& GetImageList() const;

private:
    struct Icons;
    const Icons& Get() const;

    int firstId_;
    int count_;
    std::unique_ptr<Icons> icons_;
};

class ApplicationIconList {
public:
    static constexpr int FirstIconId = 1000;
    static constexpr int IconCount = 18;

    // Called once by the main function before any window exists; a second call replaces the
    // list. Raises the window library's exception when an icon cannot be loaded or converted.
    static void InitializeIcons();
    static bool IsInitialized();

    // Program icon n is resource 1000 + n. Raises VyInvalidOperationException before
    // InitializeIcons and std::out_of_range for an n outside 0 to 17.
    static int GetImageIndex(int n);
    static const VyIcon& GetIcon(int n);
    static const VyBmpImage& GetBitmap(int n);
    static const VySystemImageList& GetImageList();
};

} // namespace VELKARO
