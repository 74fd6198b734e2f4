// Combo boxes, list boxes and progress bars: one message per operation, no failure reported.
#pragma once

#include "vyl/vy_control.h"

#include <string>

class VyComboBox : public BasedOnVyWindow<WS_TABSTOP, WS_EX_CLIENTEDGE, VyWindowClassName::ComboBox> {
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
    int GetSelectedIndex() const;
    std::string GetSelectedText() const;
    // -1 clears the selection.
    int SetSelectedIndex(int index) const;
    // The search starts after item 0 and wraps around to it; no match selects nothing.
    int SelectString(const std::string& text) const;
};

class VyListBox : public BasedOnVyWindow<WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE, VyWindowClassName::ListBox> {
public:
    int AddString(const std::string& text) const;
    int InsertString(int index, const std::string& text) const;
    int DeleteString(int index) const;
    void Clear() const;
    int GetCount() const;
    int GetTextLength(int index) const;
    std::string GetText(int index) const;
    int FindString(int start, const std::string& text) const;
    int GetSelectedIndex() const;
    std::string GetSelectedText() const;
    int SetSelectedIndex(int index) const;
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
