#include "vyl/vy_item_controls.h"

#include <cstdint>
#include <vector>

namespace {

LPARAM TextArgument(const std::string& text)
{
    return reinterpret_cast<LPARAM>(text.c_str());
}

int Send(const VyWindow& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return static_cast<int>(window.SendMessage(message, wParam, lParam));
}

// An index without an item answers -1 to the length message: the one-character buffer then
// stays untouched and the text is empty.
std::string ReadItemText(const VyWindow& window, UINT lengthMessage, UINT textMessage, int index)
{
    int length = Send(window, lengthMessage, index, 0);
    size_t size = static_cast<size_t>(static_cast<uint32_t>(length + 1)) + 1;
    std::vector<char> buffer(size, '\0');
    Send(window, textMessage, index, reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

} // namespace

// ---- combo box ----

int VyComboBox::AddString(const std::string& text) const
{
    return Send(*this, CB_ADDSTRING, 0, TextArgument(text));
}

int VyComboBox::InsertString(int index, const std::string& text) const
{
    return Send(*this, CB_INSERTSTRING, index, TextArgument(text));
}

int VyComboBox::DeleteString(int index) const
{
    return Send(*this, CB_DELETESTRING, index, 0);
}

void VyComboBox::Clear() const
{
    SendMessage(CB_RESETCONTENT, 0, 0);
}

int VyComboBox::GetCount() const
{
    return Send(*this, CB_GETCOUNT, 0, 0);
}

int VyComboBox::GetTextLength(int index) const
{
    return Send(*this, CB_GETLBTEXTLEN, index, 0);
}

std::string VyComboBox::GetText(int index) const
{
    return ReadItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

int VyComboBox::FindString(int start, const std::string& text) const
{
    return Send(*this, CB_FINDSTRING, start, TextArgument(text));
}

int VyComboBox::GetSelectedIndex() const
{
    return Send(*this, CB_GETCURSEL, 0, 0);
}

std::string VyComboBox::GetSelectedText() const
{
    return GetText(GetSelectedIndex());
}

int VyComboBox::SetSelectedIndex(int index) const
{
    return Send(*this, CB_SETCURSEL, index, 0);
}

int VyComboBox::SelectString(const std::string& text) const
{
    return SetSelectedIndex(Send(*this, CB_FINDSTRINGEXACT, 0, TextArgument(text)));
}

// ---- list box ----

int VyListBox::AddString(const std::string& text) const
{
    return Send(*this, LB_ADDSTRING, 0, TextArgument(text));
}

int VyListBox::InsertString(int index, const std::string& text) const
{
    return Send(*this, LB_INSERTSTRING, index, TextArgument(text));
}

int VyListBox::DeleteString(int index) const
{
    return Send(*this, LB_DELETESTRING, index, 0);
}

void VyListBox::Clear() const
{
    SendMessage(LB_RESETCONTENT, 0, 0);
}

int VyListBox::GetCount() const
{
    return Send(*this, LB_GETCOUNT, 0, 0);
}

int VyListBox::GetTextLength(int index) const
{
    return Send(*this, LB_GETTEXTLEN, index, 0);
}

std::string VyListBox::GetText(int index) const
{
    return ReadItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, index);
}

int VyListBox::FindString(int start, const std::string& text) const
{
    return Send(*this, LB_FINDSTRING, start, TextArgument(text));
}

int VyListBox::GetSelectedIndex() const
{
    return Send(*this, LB_GETCURSEL, 0, 0);
}

std::string VyListBox::GetSelectedText() const
{
    int index = GetSelectedIndex();
    return index == LB_ERR ? std::string() : GetText(index);
}

int VyListBox::SetSelectedIndex(int index) const
{
    return Send(*this, LB_SETCURSEL, index, 0);
}

int VyListBox::ClearSelection() const
{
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
    return Send(*this, LB_SETITEMHEIGHT, 0, height);
}

int VyListBox::DisableRedraw() const
{
    return Send(*this, WM_SETREDRAW, FALSE, 0);
}

int VyListBox::EnableRedraw() const
{
    return Send(*this, WM_SETREDRAW, TRUE, 0);
}

// ---- progress bar ----

int VyProgress::SetRange(int maximum) const
{
    return Send(*this, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(maximum)));
}

int VyProgress::GetRangeMaximum() const
{
    return Send(*this, PBM_GETRANGE, FALSE, 0);
}

int VyProgress::SetPosition(int position) const
{
    return Send(*this, PBM_SETPOS, static_cast<WORD>(position), 0);
}

int VyProgress::GetPosition() const
{
    return Send(*this, PBM_GETPOS, 0, 0);
}

int VyProgress::DeltaPosition(int delta) const
{
    return Send(*this, PBM_DELTAPOS, delta, 0);
}

int VyProgress::SetStep(int step) const
{
    return Send(*this, PBM_SETSTEP, step, 0);
}

int VyProgress::StepIt() const
{
    return Send(*this, PBM_STEPIT, 0, 0);
}
