// The searcher's own icons (resources 1000 to 1008 of its module), kept once for the whole
// process: appended to the shell's small system image list, where the folder tree and the list
// find the shell's icons too, and held as icons (window icons) and small bitmaps (menu items).
#pragma once

#include "vyl/vy_bmp_image.h"
#include "vyl/vy_icon.h"
#include "vyl/vy_image_list.h"

namespace VELKARO {
namespace Searcher {

class IconList {
public:
    static constexpr int FirstIconId = 1000;
    static constexpr int IconCount = 9;

    // The program icon (large, then small), and the commands' icons.
    enum Icon {
        Program = 0,
        ProgramSmall = 1,
        Export = 2,
        Home = 3,
        ReloadScripts = 4,
        Output = 5,
        AutoDisplayCells = 6,
        DisplayCells = 7,
        ExecuteSearch = 8,
    };

    // Called once by the main function before any window exists; a second call replaces the
    // list. Raises the window library's exception when an icon cannot be loaded or converted.
    static void InitializeIcons();
    static bool IsInitialized();

    // Icon n is resource 1000 + n. Raises VyInvalidOperationException before InitializeIcons
    // and std::out_of_range for an n outside 0 to 8.
    static int GetImageIndex(int n);
    static const VyIcon& GetIcon(int n);
    static const VyBmpImage& GetBitmap(int n);
    static const VySystemImageList& GetImageList();
};

} // namespace Searcher
} // namespace VELKARO
