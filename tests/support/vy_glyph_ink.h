// Whether each character of a text leaves pixels where a control draws it: drawn alone in the
// control's font into a picture the size of the control's text rectangle, placed in it as the
// control places its text. A character whose glyph exists but draws nothing there (a thin stroke
// that the rasterizer rounds away, a row below the rectangle) reads as a blank to the user.
#pragma once

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

namespace VyTest {

// The characters of the text that leave no pixel, each once, in text order; white space is laid
// out, not drawn. The format is DrawText's vertical placement (DT_TOP, DT_VCENTER).
inline std::u16string CharactersWithoutInk(HFONT font, SIZE room, const std::u16string& text, UINT format)
{
    std::u16string blank;
    if (room.cx <= 0 || room.cy <= 0) {
        return text;
    }
    HDC screen = ::GetDC(nullptr);
    HDC context = ::CreateCompatibleDC(screen);
    HBITMAP picture = ::CreateCompatibleBitmap(screen, room.cx, room.cy);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previousPicture = ::SelectObject(context, picture);
    HGDIOBJ previousFont = ::SelectObject(context, font);
    ::SetTextColor(context, RGB(0, 0, 0));
    ::SetBkMode(context, TRANSPARENT);
    RECT whole{0, 0, room.cx, room.cy};
    std::set<char16_t> seen;
    for (char16_t c : text) {
        if (c <= 0x20 || c == 0x3000 || !seen.insert(c).second) {
            continue;
        }
        ::FillRect(context, &whole, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        RECT place = whole;
        const WCHAR one = c;
        ::DrawTextW(context, &one, 1, &place, format | DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        // The character stands at the left; a few cells of it are room enough to look at.
        const int width = std::min<int>(room.cx, 4 * room.cy);
        bool inked = false;
        for (int y = 0; y < room.cy && !inked; ++y) {
            for (int x = 0; x < width && !inked; ++x) {
                inked = ::GetPixel(context, x, y) != RGB(255, 255, 255);
            }
        }
        if (!inked) {
            blank += c;
        }
    }
    ::SelectObject(context, previousFont);
    ::SelectObject(context, previousPicture);
    ::DeleteObject(picture);
    ::DeleteDC(context);
    return blank;
}

// The same for the text of a control, in the font it draws with.
inline std::u16string CharactersWithoutInkIn(HWND control, const RECT& textRectangle, const std::u16string& text,
                                              UINT format)
{
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    if (!font) {
        font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    }
    const SIZE room{textRectangle.right - textRectangle.left, textRectangle.bottom - textRectangle.top};
    return CharactersWithoutInk(font, room, text, format);
}

} // namespace VyTest
