/*
 * Thin wrappers that send list-box, combo-box and progress-bar messages and return each answer
 * cast to int. The operations both list controls share are written once as a template over a table
 * M, which names each message, and are explicitly instantiated here for the combo box and the list
 * box, so their definitions can stay in this file. Item text is read in two steps: the length
 * first, then the text into a buffer of that size.
 */
#include "vyl/vy_item_controls.h"

#include <cstdint>
#include <vector>

namespace {

LPARAM TextArgument(const std::string& text)
{
    // The pointer stays valid only while the caller's string lives, so it has to be used within
    // the same call.
    return reinterpret_cast<LPARAM>(text.c_str());
}

int Send(const VyWindow& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The LRESULT is narrowed to int, which holds every index, count and length these messages
    // answer.
    return static_cast<int>(window.SendMessage(message, wParam, lParam));
}

// An index without an item answers -1 to the length message: the one-character buffer then
// stays untouched and the text is empty.
std::string ReadItemText(const VyWindow& window, UINT lengthMessage, UINT textMessage, int index)
{
    int length = Send(window, lengthMessage, index, 0);
    // A text of 5 characters gets a buffer of 7 bytes: the text, its NUL and one spare.
    size_t size = static_cast<size_t>(static_cast<uint32_t>(length + 1)) + 1;
    std::vector<char> buffer(size, '\0');
    Send(window, textMessage, index, reinterpret_cast<LPARAM>(buffer.data()));
    // Building from the raw pointer stops at the first NUL, so any unused tail of the buffer is
    // dropped.
    return std::string(buffer.data());
}

} // namespace

// ---- what both list controls share ----

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::AddString(const std::string& text) const
{
    return Send(*this, M::add, 0, TextArgument(text));
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::InsertString(int index, const std::string& text) const
{
    return Send(*this, M::insert, index, TextArgument(text));
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::DeleteString(int index) const
{
    return Send(*this, M::remove, index, 0);
}

template <class M, DWORD S, DWORD E, class C>
void VyStringListControl<M, S, E, C>::Clear() const
{
    Send(*this, M::reset, 0, 0);
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::GetCount() const
{
    return Send(*this, M::count, 0, 0);
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::GetTextLength(int index) const
{
    return Send(*this, M::textLength, index, 0);
}

template <class M, DWORD S, DWORD E, class C>
std::string VyStringListControl<M, S, E, C>::GetText(int index) const
{
    return ReadItemText(*this, M::textLength, M::text, index);
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::FindString(int start, const std::string& text) const
{
    return Send(*this, M::find, start, TextArgument(text));
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::GetSelectedIndex() const
{
    return Send(*this, M::getSelection, 0, 0);
}

template <class M, DWORD S, DWORD E, class C>
int VyStringListControl<M, S, E, C>::SetSelectedIndex(int index) const
{
    return Send(*this, M::setSelection, index, 0);
}

// Because the template members are defined here, only these two combinations link; a further
// control type needs its own instantiation line.
template class VyStringListControl<VyComboBoxMessages, WS_TABSTOP, WS_EX_CLIENTEDGE, VyWindowClassName::ComboBox>;
template class VyStringListControl<VyListBoxMessages, WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE,
                                   VyWindowClassName::ListBox>;

// ---- combo box ----

std::string VyComboBox::GetSelectedText() const
{
    return GetText(GetSelectedIndex());
}

int VyComboBox::SelectString(const std::string& text) const
{
    // Starting after item 0, the search wraps around, so every item is compared. A miss answers
    // CB_ERR (-1), and setting that as the selection clears it.
    return SetSelectedIndex(Send(*this, CB_FINDSTRINGEXACT, 0, TextArgument(text)));
}

// ---- list box ----

std::string VyListBox::GetSelectedText() const
{
    int index = GetSelectedIndex();
    // Nothing selected answers LB_ERR, which gives an empty text without asking the control for an
    // item.
    return index == LB_ERR ? std::string() : GetText(index);
}

int VyListBox::ClearSelection() const
{
    // Index -1 to the set-selection message removes the selection instead of choosing an item.
    return SetSelectedIndex(-1);
}

int VyListBox::GetSelectedCount() const
{
    return Send(*this, LB_GETSELCOUNT, 0, 0);
}

bool VyListBox::IsSelected(int index) const
{
    return Send(*this, LB_GETSEL, index, 0) != 0;
}

int VyListBox::Select(int index) const
{
    // LB_SETSEL takes the flag in wParam and the index in lParam; an index of -1 applies to every
    // item of a multiple-selection list.
    return Send(*this, LB_SETSEL, TRUE, index);
}

int VyListBox::Deselect(int index) const
{
    return Send(*this, LB_SETSEL, FALSE, index);
}

int VyListBox::GetItemHeight() const
{
    return Send(*this, LB_GETITEMHEIGHT, 0, 0);
}

int VyListBox::SetItemHeight(int height) const
{
    // The height travels in lParam; wParam 0 names the item, which a fixed-height list box
    // ignores.
    return Send(*this, LB_SETITEMHEIGHT, 0, height);
}

int VyListBox::DisableRedraw() const
{
    // Turning redraw off lets many items be added without repainting after each one; EnableRedraw
    // must follow.
    return Send(*this, WM_SETREDRAW, FALSE, 0);
}

int VyListBox::EnableRedraw() const
{
    return Send(*this, WM_SETREDRAW, TRUE, 0);
}

// ---- progress bar ----

int VyProgress::SetRange(int maximum) const
{
    // The minimum goes in the low word and the maximum in the high word, each 16 bits, so a
    // maximum of 70000 becomes 4464.
    return Send(*this, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(maximum)));
}

int VyProgress::GetRangeMaximum() const
{
    // FALSE asks for the upper limit of the range as the answer.
    return Send(*this, PBM_GETRANGE, FALSE, 0);
}

int VyProgress::SetPosition(int position) const
{
    // The position is cut to 16 bits as well, to match the range.
    return Send(*this, PBM_SETPOS, static_cast<WORD>(position), 0);
}

int VyProgress::GetPosition() const
{
    return Send(*this, PBM_GETPOS, 0, 0);
}

int VyProgress::DeltaPosition(int delta) const
{
    // The delta is added to the current position, and the answer is the position before the
    // change.
    return Send(*this, PBM_DELTAPOS, delta, 0);
}

int VyProgress::SetStep(int step) const
{
    return Send(*this, PBM_SETSTEP, step, 0);
}

int VyProgress::StepIt() const
{
    // Advances by the step given to SetStep; past the maximum, the position starts over from the
    // minimum.
    return Send(*this, PBM_STEPIT, 0, 0);
}
