#include "vyl/vy_text_fit.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace VyTextFit {

namespace {

// glibc's wide-character functions take 32-bit characters: the 16-bit texts of the window
// system go in strings whose operations use none of them.
using Text16 = std::u16string;

LPCWSTR Wide(const Text16& text)
{
    return reinterpret_cast<LPCWSTR>(text.c_str());
}

// A push button's text keeps this much room from each edge: the border and the focus frame.
constexpr int PushButtonMargin = 8;
// A group box draws its caption this far in from each corner.
constexpr int GroupBoxMargin = 8;
// Between a check box's box and its text, with room for the focus frame around the text.
constexpr int CheckTextGap = 6;
// What a group box keeps between its right edge and the controls it holds.
constexpr int GroupBoxInnerMargin = 8;

Text16 TextOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0) {
        return Text16();
    }
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
    const int copied = ::GetWindowTextW(window, buffer.data(), length + 1);
    const auto* start = reinterpret_cast<const char16_t*>(buffer.data());
    return Text16(start, start + std::max(copied, 0));
}

// The text as drawn: "&x" underlines x, "&&" is one ampersand.
Text16 WithoutPrefixes(const Text16& text)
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

// The widest line and the line height of the text in the font.
SIZE MeasureLines(HWND window, HFONT font, const Text16& text)
{
    SIZE widest{0, 0};
    HDC context = ::GetDC(window);
    if (!context) {
        return widest;
    }
    HGDIOBJ previous = ::SelectObject(context, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(context, &metrics)) {
        widest.cy = metrics.tmHeight;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == Text16::npos) {
            end = text.size();
        }
        Text16 line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        SIZE size{0, 0};
        ::GetTextExtentPoint32W(context, Wide(line), static_cast<int>(line.size()), &size);
        widest.cx = std::max(widest.cx, size.cx);
        widest.cy = std::max(widest.cy, size.cy);
        start = end + 1;
    }
    ::SelectObject(context, previous);
    ::ReleaseDC(window, context);
    return widest;
}

// The height of the text broken into words at the client width.
LONG WrappedHeight(HWND window, HFONT font, const Text16& text, const RECT& client)
{
    HDC context = ::GetDC(window);
    if (!context) {
        return 0;
    }
    HGDIOBJ previous = ::SelectObject(context, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    RECT needed{0, 0, client.right - client.left, 0};
    ::DrawTextW(context, Wide(text), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
    ::SelectObject(context, previous);
    ::ReleaseDC(window, context);
    return needed.bottom;
}

// Whether the text, broken into words at the client width, fits the client height.
bool WrapsWithin(HWND window, HFONT font, const Text16& text, const RECT& client)
{
    HDC context = ::GetDC(window);
    if (!context) {
        return false;
    }
    HGDIOBJ previous = ::SelectObject(context, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    RECT needed{0, 0, client.right - client.left, 0};
    ::DrawTextW(context, Wide(text), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
    ::SelectObject(context, previous);
    ::ReleaseDC(window, context);
    return needed.right <= client.right - client.left && needed.bottom <= client.bottom - client.top;
}

bool IsClass(HWND window, LPCWSTR name)
{
    WCHAR own[64] = {};
    ::GetClassNameW(window, own, 64);
    return ::lstrcmpiW(own, name) == 0;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
}

bool IsGroupBox(HWND window)
{
    return IsClass(window, L"Button") && (StyleOf(window) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Statics that draw a frame or a rectangle and may hold other controls.
bool IsFrame(HWND window)
{
    if (!IsClass(window, L"Static")) {
        return false;
    }
    const DWORD type = StyleOf(window) & SS_TYPEMASK;
    return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDFRAME;
}

SIZE GetNeededLabelSize(HWND control);

struct Child {
    HWND window;
    RECT place;
    int holder; // the smallest group box or frame around it, or -1
    bool moved;
};

bool Holds(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool ShareRows(const RECT& a, const RECT& b)
{
    return a.top < b.bottom && b.top < a.bottom;
}

class Layout {
public:
    // A list view whose columns were widened needs the width the map gives.
    Layout(HWND parent, std::map<HWND, int> lists) : lists_(std::move(lists))
    {
        for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!(StyleOf(child) & WS_VISIBLE)) {
                continue;
            }
            RECT place{};
            ::GetWindowRect(child, &place);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
            children_.push_back({child, place, -1, false});
        }
        for (size_t i = 0; i < children_.size(); ++i) {
            for (size_t j = 0; j < children_.size(); ++j) {
                const HWND outer = children_[j].window;
                if (i == j || !(IsGroupBox(outer) || IsFrame(outer)) || !Holds(children_[j].place, children_[i].place)) {
                    continue;
                }
                const int holder = children_[i].holder;
                if (holder < 0 || Holds(children_[holder].place, children_[j].place)) {
                    children_[i].holder = static_cast<int>(j);
                }
            }
        }
    }

    // Widens what its text needs and clears what overlaps, until nothing changes.
    void Fit()
    {
        // Each round moves controls only to the right, so the rounds end; the bound is a guard.
        for (size_t round = 0; round <= children_.size() * 2 + 2; ++round) {
            bool changed = false;
            for (size_t i = 0; i < children_.size(); ++i) {
                const auto list = lists_.find(children_[i].window);
                const int needed = list != lists_.end() ? list->second : GetNeededWidth(children_[i].window);
                const int width = children_[i].place.right - children_[i].place.left;
                if (needed > width) {
                    Widen(i, needed - width);
                    changed = true;
                }
            }
            for (size_t i = 0; i < children_.size(); ++i) {
                changed = TrimBlank(i) || changed;
            }
            for (size_t i = 0; i < children_.size(); ++i) {
                changed = ClearRightOf(i) || changed;
            }
            if (!changed) {
                break;
            }
        }
        for (const Child& child : children_) {
            if (child.moved) {
                ::SetWindowPos(child.window, nullptr, child.place.left, child.place.top,
                               child.place.right - child.place.left, child.place.bottom - child.place.top,
                               SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }

    int GetRight() const
    {
        int right = 0;
        for (const Child& child : children_) {
            right = std::max<int>(right, child.place.right);
        }
        return right;
    }

private:
    bool IsInside(size_t inner, size_t outer) const
    {
        for (int holder = children_[inner].holder; holder >= 0; holder = children_[holder].holder) {
            if (static_cast<size_t>(holder) == outer) {
                return true;
            }
        }
        return false;
    }

    void Widen(size_t i, int amount)
    {
        Child& child = children_[i];
        child.place.right += amount;
        child.moved = true;
        KeepInsideHolder(i);
    }

    // A group box or frame grows around a control that grew or moved inside it.
    void KeepInsideHolder(size_t i)
    {
        const int holder = children_[i].holder;
        if (holder < 0) {
            return;
        }
        const int needed = children_[i].place.right + GroupBoxInnerMargin - children_[holder].place.right;
        if (needed > 0) {
            Widen(static_cast<size_t>(holder), needed);
        }
    }

    // Moves the control and everything inside it to the right.
    void Shift(size_t i, int amount)
    {
        for (size_t j = 0; j < children_.size(); ++j) {
            if (j == i || IsInside(j, i)) {
                OffsetRect(&children_[j].place, amount, 0);
                children_[j].moved = true;
            }
        }
        KeepInsideHolder(i);
    }

    bool AreApart(size_t i, size_t j) const
    {
        return i == j || children_[j].holder != children_[i].holder || IsInside(i, j) || IsInside(j, i);
    }

    // A label's rectangle beyond its text is blank: where a sibling to its right or below
    // starts inside it, the label ends there, as long as its text keeps its room.
    bool TrimBlank(size_t i)
    {
        const SIZE needed = GetNeededLabelSize(children_[i].window);
        if (needed.cy == 0) {
            return false;
        }
        bool changed = false;
        for (size_t j = 0; j < children_.size(); ++j) {
            RECT& label = children_[i].place;
            const RECT& other = children_[j].place;
            if (AreApart(i, j)) {
                continue;
            }
            if (needed.cx > 0 && ShareRows(label, other) && other.left > label.left && other.left < label.right) {
                const LONG right = std::max<LONG>(label.left + needed.cx, other.left - Gap);
                if (right < label.right) {
                    label.right = right;
                    children_[i].moved = changed = true;
                }
            }
            const bool shareColumns = label.left < other.right && other.left < label.right;
            if (shareColumns && other.top > label.top && other.top < label.bottom) {
                const LONG bottom = std::max<LONG>(label.top + needed.cy, other.top);
                if (bottom < label.bottom) {
                    label.bottom = bottom;
                    children_[i].moved = changed = true;
                }
            }
        }
        return changed;
    }

    // The siblings in the control's rows that start to its right and reach into it move clear.
    bool ClearRightOf(size_t i)
    {
        bool changed = false;
        for (size_t j = 0; j < children_.size(); ++j) {
            const RECT& left = children_[i].place;
            const RECT& right = children_[j].place;
            if (AreApart(i, j) || !ShareRows(left, right) ||
                right.left <= left.left || right.left >= left.right) {
                continue;
            }
            Shift(j, left.right + Gap - right.left);
            changed = true;
        }
        return changed;
    }

    std::vector<Child> children_;
    std::map<HWND, int> lists_;
};

int NeededForStatic(HWND control, DWORD style, const Text16& text, HFONT font)
{
    const DWORD type = style & SS_TYPEMASK;
    const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    if (!(wraps || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) || (style & SS_ELLIPSISMASK)) {
        return 0;
    }
    const Text16 shown = (style & SS_NOPREFIX) ? text : WithoutPrefixes(text);
    const SIZE size = MeasureLines(control, font, shown);
    RECT client{};
    ::GetClientRect(control, &client);
    if (wraps && !(style & SS_CENTERIMAGE) && client.bottom >= 2 * size.cy && WrapsWithin(control, font, shown, client)) {
        return 0;
    }
    RECT window{};
    ::GetWindowRect(control, &window);
    return size.cx + (window.right - window.left) - client.right;
}

// The size a label's text needs on its lines: its width 0 when the label shortens the text or
// breaks it into words (the rectangle's width is what it has); 0 by 0 for no label or a label
// that centres its text in its height.
SIZE GetNeededLabelSize(HWND control)
{
    if (!IsClass(control, L"Static")) {
        return SIZE{0, 0};
    }
    const Text16 text = TextOf(control);
    const DWORD style = StyleOf(control);
    const DWORD type = style & SS_TYPEMASK;
    const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    if ((style & SS_CENTERIMAGE) || !(wraps || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)) {
        return SIZE{0, 0};
    }
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const SIZE line = MeasureLines(control, font, (style & SS_NOPREFIX) ? text : WithoutPrefixes(text));
    RECT client{};
    ::GetClientRect(control, &client);
    RECT window{};
    ::GetWindowRect(control, &window);
    // A label still without its text keeps a line for it and all its width.
    const bool shortens = (style & SS_ELLIPSISMASK) != 0 || text.empty();
    const LONG frameWidth = (window.right - window.left) - client.right;
    const LONG frameHeight = (window.bottom - window.top) - client.bottom;
    if (wraps && !shortens && client.bottom >= 2 * line.cy) {
        // Broken into words at the width it has.
        const LONG height = WrappedHeight(control, font, (style & SS_NOPREFIX) ? text : WithoutPrefixes(text), client);
        return SIZE{height <= line.cy ? line.cx + frameWidth : 0, height + frameHeight};
    }
    const LONG lines = 1 + static_cast<LONG>(std::count(text.begin(), text.end(), u'\n'));
    return SIZE{shortens ? 0 : line.cx + frameWidth, lines * line.cy + frameHeight};
}

int NeededForButton(HWND control, DWORD style, const Text16& text, HFONT font)
{
    const DWORD type = style & BS_TYPEMASK;
    const SIZE size = MeasureLines(control, font, WithoutPrefixes(text));
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        return size.cx + 2 * PushButtonMargin;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return (style & BS_PUSHLIKE) ? size.cx + 2 * PushButtonMargin
                                     : ::GetSystemMetrics(SM_CXMENUCHECK) + CheckTextGap + size.cx;
    case BS_GROUPBOX:
        return size.cx + 2 * GroupBoxMargin;
    default:
        return 0;
    }
}

// Widens the columns whose headings are cut; when it widened one, the width the list needs to
// show all its columns, else 0.
int FitColumns(HWND listView)
{
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(listView, LVM_GETHEADER, 0, 0));
    const int count = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    bool widened = false;
    int total = 0;
    for (int column = 0; column < count; ++column) {
        const int needed = GetNeededColumnWidth(listView, column);
        const int width = static_cast<int>(::SendMessageW(listView, LVM_GETCOLUMNWIDTH, column, 0));
        if (needed > width) {
            ::SendMessageW(listView, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(needed, 0));
            widened = true;
        }
        total += std::max(needed, width);
    }
    if (!widened) {
        return 0;
    }
    RECT window{};
    RECT client{};
    ::GetWindowRect(listView, &window);
    ::GetClientRect(listView, &client);
    // Room for a vertical scroll bar, which the rows may need.
    return total + (window.right - window.left) - client.right + ::GetSystemMetrics(SM_CXVSCROLL);
}

} // namespace

int GetNeededWidth(HWND control)
{
    const Text16 text = TextOf(control);
    if (text.empty()) {
        return 0;
    }
    const DWORD style = StyleOf(control);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    if (IsClass(control, L"Static")) {
        return NeededForStatic(control, style, text, font);
    }
    if (IsClass(control, L"Button")) {
        if ((style & BS_MULTILINE)) {
            RECT client{};
            ::GetClientRect(control, &client);
            if (WrapsWithin(control, font, text, client)) {
                return 0;
            }
        }
        return NeededForButton(control, style, text, font);
    }
    return 0;
}

int GetNeededColumnWidth(HWND listView, int column)
{
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(listView, LVM_GETHEADER, 0, 0));
    if (!header) {
        return 0;
    }
    WCHAR text[260] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 260;
    if (!::SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item)) || text[0] == 0) {
        return 0;
    }
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(header, WM_GETFONT, 0, 0));
    // The heading keeps three edges' room on each side of its text.
    return MeasureLines(header, font, Text16(reinterpret_cast<const char16_t*>(text))).cx + 6 * ::GetSystemMetrics(SM_CXEDGE);
}

int FitChildren(HWND parent)
{
    std::map<HWND, int> lists;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (IsClass(child, WC_LISTVIEWW)) {
            lists[child] = FitColumns(child);
        }
    }
    Layout layout(parent, lists);
    layout.Fit();
    return layout.GetRight();
}

int GetChildrenRight(HWND parent)
{
    return Layout(parent, {}).GetRight();
}

} // namespace VyTextFit
