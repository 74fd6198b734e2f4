// Combo boxes, list boxes and progress bars: one message per operation, no failure reported.
#pragma once

#include "vyl/vy_control.h"

#include <string>

// The messages of one kind of control that holds a list of strings.
struct VyComboBoxMessages {
    static constexpr UINT add = CB_ADDSTRING, insert = CB_INSERTSTRING, remove = CB_DELETESTRING,
                          reset = CB_RESETCONTENT, count = CB_GETCOUNT, textLength = CB_GETLBTEXTLEN,
                          text = CB_GETLBTEXT, find = CB_FINDSTRING, getSelection = CB_GETCURSEL,
                          setSelection = CB_SETCURSEL;
};
struct VyListBoxMessages {
    static constexpr UINT add = LB_ADDSTRING, insert = LB_INSERTSTRING, remove = LB_DELETESTRING,
                          reset = LB_RESETCONTENT, count = LB_GETCOUNT, textLength = LB_GETTEXTLEN,
                          text = LB_GETTEXT, find = LB_FINDSTRING, getSelection = LB_GETCURSEL,
                          setSelection = LB_SETCURSEL;
};

// What combo boxes and list boxes share, each through its own messages.
template <class Messages, DWORD Style, DWORD ExtendedStyle, class ClassName>
class VyStringListControl : public BasedOnVyWindow<Style, ExtendedStyle, ClassName> {
public:
    int AddString(const std::string& text) const;
    int InsertString(int index, const std::string& text) const;
    // Returns the count that remains.
    int DeleteString(int index) const;
    void Clear() const;
    int GetCount() const;
    int GetTextLength(int index) const;
    // Empty for an index without an item.
    std::string GetText(int index) const;
    // The first item after start (-1: from the beginning) that begins with the text.
    int FindString(int start, const std::string& text) const;
    // -1 when nothing is selected.
    int GetSelectedIndex() const;
    // -1 clears the selection.
    int SetSelectedIndex(int index) const;
};

class VyComboBox
    : public VyStringListControl<VyComboBoxMessages, WS_TABSTOP, WS_EX_CLIENTEDGE, VyWindowClassName::ComboBox> {
public:
    std::string GetSelectedText() const;
    // The search starts after item 0 and wraps around to it; no match selects nothing.
    int SelectString(const std::string& text) const;
};

class VyListBox : public VyStringListControl<VyListBoxMessages, WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE,
                                             VyWindowClassName::ListBox> {
public:
    std::string GetSelectedText() const;
    int ClearSelection() const;
    // For multiple-selection lists.
    int GetSelectedCount() const;
    bool IsSelected(int index) const;
    int Select(int index) const;
    int Deselect(int index) const;
    int GetItemHeight() const;
    int SetItemHeight(int height) const;
    // Neither repaints by itself.
    int DisableRedraw() const;
    int EnableRedraw() const;
};

// Range and position are 16-bit values: only their low 16 bits reach the control.
class VyProgress : public BasedOnVyWindow<0, 0, VyWindowClassName::Progress> {
public:
    // The range becomes 0 to maximum.
    int SetRange(int maximum) const;
    int GetRangeMaximum() const;
    // Each returns the previous position.
    int SetPosition(int position) const;
    int GetPosition() const;
    int DeltaPosition(int delta) const;
    int SetStep(int step) const;
    int StepIt() const;
};
