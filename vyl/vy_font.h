// Fonts, among them the library's one default font that every window it creates receives.
#pragma once

#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>

class VyFont : public VyUtility::WindowsHandleHolder<HFONT> {
public:
    VyFont(HFONT font, bool owned);
    // Normal weight, Shift-JIS character set, no face name; the pitch and family are
    // CreateFont's (FIXED_PITCH | FF_MODERN for a log that lines up in columns).
    static VyFont Create(int height, bool owned, int pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE);
    // The fixed-pitch font of templates and paths, owned. Its height is 14: at 12 and 13 the
    // fixed face that answers draws no pixel of the underscore, and "%input_bms_path%" would
    // read as "%input bms path%".
    static VyFont CreateFixedPitch();
    // Height 12, owned; lives from its first use to the end of the program.
    static const VyFont& GetDefaultFont();
};
