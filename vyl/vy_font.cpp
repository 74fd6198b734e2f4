/*
 * Creates GDI fonts and wraps their handles. Each VyFont passes DeleteObject as the deleter, along
 * with the owned flag. The default font is built once and shared.
 */
#include "vyl/vy_font.h"
#include "vyl/vy_windows_error.h"

VyFont::VyFont(HFONT font, bool owned)
    : WindowsHandleHolder([font] { ::DeleteObject(font); }, font, owned)
{
}

VyFont VyFont::Create(int height, bool owned, int pitchAndFamily)
{
    // A width of 0 lets the font mapper choose the width that suits the height.
    HFONT font = ::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, static_cast<DWORD>(pitchAndFamily), nullptr);
    if (!font) {
        VyUtility::RaiseLastError("::CreateFont", "vy_font", 30);
    }
    return VyFont(font, owned);
}

VyFont VyFont::CreateFixedPitch()
{
    return Create(14, true, DEFAULT_PITCH | FF_MODERN);
}

const VyFont& VyFont::GetDefaultFont()
{
    // A function-local static is built once, on first use, even when several threads reach this
    // line together.
    static const VyFont font = Create(12, true);
    return font;
}
