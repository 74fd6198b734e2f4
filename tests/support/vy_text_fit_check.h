// What a user reads of a window: the texts of its labels, buttons, check boxes, group boxes and
// list-view column headings, measured in each control's own font against the room the control
// gives them, and the places of sibling controls, none of which may cover another (a group box,
// a frame or a tab control may hold others). Child dialogs (property pages) are read too.
#pragma once

#include "vyl/vy_screenshot.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

namespace VyTest {

// glibc's wide-character functions take 32-bit characters: the window system's 16-bit texts go
// in strings whose operations use none of them.
using Text16 = std::u16string;

inline LPCWSTR Wide(const Text16& text)
{
    return reinterpret_cast<LPCWSTR>(text.c_str());
}

inline std::string Utf8Of(const Text16& text)
{
    if (text.empty()) {
        return std::string();
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, Wide(text), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide(text), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}

inline Text16 WideTextOf(HWND window)
{
    WCHAR text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return Text16(reinterpret_cast<const char16_t*>(text));
}

inline Text16 WideClassOf(HWND window)
{
    WCHAR name[64] = {};
    ::GetClassNameW(window, name, 64);
    return Text16(reinterpret_cast<const char16_t*>(name));
}

inline bool IsClassW(HWND window, LPCWSTR name)
{
    WCHAR own[64] = {};
    ::GetClassNameW(window, own, 64);
    return ::lstrcmpiW(own, name) == 0;
}

inline DWORD StyleBits(HWND window)
{
    return static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
}

// The widest line of the text and its height in the window's font.
inline SIZE TextExtent(HWND window, HFONT font, const Text16& text)
{
    HDC context = ::GetDC(window);
    HGDIOBJ previous = ::SelectObject(context, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    SIZE widest{0, 0};
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        Text16 line = text.substr(start, end == Text16::npos ? Text16::npos : end - start);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        SIZE size{};
        ::GetTextExtentPoint32W(context, Wide(line), static_cast<int>(line.size()), &size);
        widest.cx = std::max(widest.cx, size.cx);
        widest.cy = std::max(widest.cy, size.cy);
        if (end == Text16::npos) {
            break;
        }
        start = end + 1;
    }
    ::SelectObject(context, previous);
    ::ReleaseDC(window, context);
    return widest;
}

inline Text16 WithoutAccessKeys(const Text16& text)
{
    Text16 shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

inline std::string Describe(HWND control, const Text16& text, long needed, long room)
{
    return Utf8Of(WideClassOf(control)) + " \"" + Utf8Of(text) + "\" needs " + std::to_string(needed) +
           " px, has " + std::to_string(room);
}

inline bool IsVisibleChild(HWND window)
{
    return (StyleBits(window) & WS_VISIBLE) != 0;
}

// The text of one control that does not fit it, or an empty string.
inline std::string CutTextOf(HWND control)
{
    const Text16 text = WideTextOf(control);
    if (text.empty()) {
        return std::string();
    }
    const DWORD style = StyleBits(control);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    RECT client{};
    ::GetClientRect(control, &client);
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    if (IsClassW(control, L"Static")) {
        const DWORD type = style & SS_TYPEMASK;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        if (!(wraps || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) || (style & SS_ELLIPSISMASK)) {
            return std::string();
        }
        const Text16 shown = (style & SS_NOPREFIX) ? text : WithoutAccessKeys(text);
        const SIZE size = TextExtent(control, font, shown);
        if (wraps && !(style & SS_CENTERIMAGE) && client.bottom >= 2 * size.cy) {
            // A label of several lines breaks its text into words.
            HDC context = ::GetDC(control);
            HGDIOBJ previous = ::SelectObject(context, font);
            RECT needed{0, 0, client.right, 0};
            ::DrawTextW(context, Wide(shown), static_cast<int>(shown.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
            ::SelectObject(context, previous);
            ::ReleaseDC(control, context);
            if (needed.right <= client.right && needed.bottom <= client.bottom) {
                return std::string();
            }
        }
        return size.cx <= client.right ? std::string() : Describe(control, shown, size.cx, client.right);
    }
    if (IsClassW(control, L"Button")) {
        const DWORD type = style & BS_TYPEMASK;
        const Text16 shown = WithoutAccessKeys(text);
        const SIZE size = TextExtent(control, font, shown);
        long room = client.right;
        switch (type) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            // Inside the raised border and the focus frame.
            room -= 4 * edge;
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_AUTORADIOBUTTON:
            room -= ::GetSystemMetrics(SM_CXMENUCHECK) + edge;
            break;
        case BS_GROUPBOX:
            room -= 4 * edge;
            break;
        default:
            return std::string();
        }
        return size.cx <= room ? std::string() : Describe(control, shown, size.cx, room);
    }
    return std::string();
}

// The column headings of a list view that do not fit their columns.
inline std::vector<std::string> CutHeadingsOf(HWND listView)
{
    std::vector<std::string> cut;
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(listView, LVM_GETHEADER, 0, 0));
    const int count = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    const HFONT font = header ? reinterpret_cast<HFONT>(::SendMessageW(header, WM_GETFONT, 0, 0)) : nullptr;
    for (int column = 0; column < count; ++column) {
        WCHAR text[260] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = text;
        item.cchTextMax = 260;
        ::SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        // The header draws its text three edges in from each side.
        const long room = item.cxy - 6 * ::GetSystemMetrics(SM_CXEDGE);
        const Text16 heading(reinterpret_cast<const char16_t*>(text));
        const SIZE size = TextExtent(header, font, heading);
        if (!heading.empty() && size.cx > room) {
            cut.push_back("column heading \"" + Utf8Of(heading) + "\" needs " + std::to_string(size.cx) + " px, has " +
                          std::to_string(room));
        }
    }
    return cut;
}

inline bool IsDialogWindow(HWND window)
{
    return IsClassW(window, L"#32770");
}

// Every cut text of the window's visible controls, child dialogs included.
inline std::vector<std::string> FindCutTexts(HWND window)
{
    std::vector<std::string> cut;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsVisibleChild(child)) {
            continue;
        }
        if (IsDialogWindow(child)) {
            for (const std::string& found : FindCutTexts(child)) {
                cut.push_back(found);
            }
        } else if (IsClassW(child, WC_LISTVIEWW)) {
            for (const std::string& found : CutHeadingsOf(child)) {
                cut.push_back(found);
            }
        } else {
            const std::string found = CutTextOf(child);
            if (!found.empty()) {
                cut.push_back(found);
            }
        }
    }
    return cut;
}

inline RECT PlaceIn(HWND parent, HWND child)
{
    RECT place{};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Windows that draw a frame around the controls they hold.
inline bool CanHold(HWND window)
{
    if (IsClassW(window, L"Button")) {
        return (StyleBits(window) & BS_TYPEMASK) == BS_GROUPBOX;
    }
    if (IsClassW(window, L"Static")) {
        const DWORD type = StyleBits(window) & SS_TYPEMASK;
        return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDFRAME;
    }
    return IsClassW(window, WC_TABCONTROLW);
}

inline bool Holds(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

inline std::string NameOf(HWND window)
{
    const Text16 text = WideTextOf(window);
    return Utf8Of(WideClassOf(window)) + (text.empty() ? std::string() : " \"" + Utf8Of(text) + "\"");
}

// Every pair of visible sibling controls that cover each other, in child dialogs too.
inline std::vector<std::string> FindOverlaps(HWND window)
{
    std::vector<HWND> children;
    std::vector<std::string> found;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsVisibleChild(child)) {
            continue;
        }
        children.push_back(child);
        if (IsDialogWindow(child)) {
            for (const std::string& inner : FindOverlaps(child)) {
                found.push_back(inner);
            }
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j) {
            const RECT a = PlaceIn(window, children[i]);
            const RECT b = PlaceIn(window, children[j]);
            RECT common{};
            // A property page lies on its sheet's tab control.
            const bool page = IsDialogWindow(children[i]) || IsDialogWindow(children[j]);
            if (!::IntersectRect(&common, &a, &b) || page || (CanHold(children[i]) && Holds(a, b)) ||
                (CanHold(children[j]) && Holds(b, a))) {
                continue;
            }
            found.push_back(NameOf(children[i]) + " and " + NameOf(children[j]) + " overlap");
        }
    }
    return found;
}

// Saves the window's picture in the build folder as the file named and reads it: every cut text
// and every overlap, one a line; empty when the user can read it all.
inline std::string ReadWindowTexts(HWND window, const std::string& picture)
{
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::Sleep(200);
    VyScreenshot::SaveWindow(window, std::string(VY_TEST_BINARY_DIR) + "/" + picture);
    std::string report;
    for (const std::string& line : FindCutTexts(window)) {
        report += line + "\n";
    }
    for (const std::string& line : FindOverlaps(window)) {
        report += line + "\n";
    }
    return report;
}

// Reads every page of a property sheet in turn, each in a picture named after the page's
// number ("<name>_<page>.png"); the report names the page of each line.
inline std::string ReadSheetTexts(HWND sheet, const std::string& name)
{
    const HWND tab = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const int pages = tab ? static_cast<int>(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
    std::string report = pages == 0 ? "no pages\n" : std::string();
    for (int page = 0; page < pages; ++page) {
        ::PostMessageW(sheet, PSM_SETCURSEL, page, 0);
        const HWND wanted = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_INDEXTOHWND, page, 0));
        for (int i = 0; i < 200; ++i) {
            const HWND current = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (current && (current == wanted || !wanted) &&
                ::SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(current), 0) == page) {
                break;
            }
            ::Sleep(10);
        }
        const std::string read = ReadWindowTexts(sheet, name + "_" + std::to_string(page) + ".png");
        size_t start = 0;
        for (size_t end = read.find('\n'); end != std::string::npos; start = end + 1, end = read.find('\n', start)) {
            report += "page " + std::to_string(page) + ": " + read.substr(start, end + 1 - start);
        }
    }
    return report;
}

} // namespace VyTest
