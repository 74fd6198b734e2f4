// The searcher's own icons (resources 1000 to 1008 of its module), kept once for the whole
// process: appended to the shell's small system image list, where the folder tree and the list
// find the shell's icons too, and held as icons (window icons) and small bitmaps (menu items).
#pragma once

#include "common_script/icon_list.h"

namespace VELKARO {
namespace Searcher {

class IconList : public ProgramIconList<1000, 9> {
public:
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
};

} // namespace Searcher
} // namespace VELKARO
