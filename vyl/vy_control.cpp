/*
 * Sends the window messages behind the check box, edit and status bar operations, each through the
 * window's own SendMessage. Results are passed back as the control returns them, or narrowed to a
 * bool.
 */
#include "vyl/vy_control.h"

bool VyButtonWithCheck::GetCheck() const
{
    // Any nonzero state counts, so an indeterminate box reads as checked.
    return SendMessage(BM_GETCHECK, 0, 0) != 0;
}

void VyButtonWithCheck::SetCheck(bool checked) const
{
    SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void VyEdit::SetReadOnly(bool readOnly) const
{
    // The flag is passed as 1 or 0.
    SendMessage(EM_SETREADONLY, readOnly ? 1 : 0, 0);
}

LRESULT VyEdit::GetFirstVisibleLine() const
{
    return SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0);
}

void VyEdit::SetLimitText(unsigned count) const
{
    SendMessage(EM_LIMITTEXT, count, 0);
}

void VyStatusBar::SetParts(int count, std::vector<int> rightEdges) const
{
    // The control reads count edges: never hand it a shorter array.
    rightEdges.resize(static_cast<size_t>(count < 0 ? 0 : count), -1);
    // With count 3 and edges {100, 200}, the list becomes {100, 200, -1}; extra edges beyond count
    // are dropped.
    SendMessage(SB_SETPARTS, static_cast<WPARAM>(rightEdges.size()), reinterpret_cast<LPARAM>(rightEdges.data()));
}

void VyStatusBar::SetText(int part, const std::string& text, int drawingType) const
{
    // The part index and the drawing flags share one WPARAM, so flags must stay out of the bits
    // the index uses.
    SendMessage(SB_SETTEXTA, static_cast<WPARAM>(part | drawingType), reinterpret_cast<LPARAM>(text.c_str()));
}

void VyStatusBar::SetSimple(bool simple) const
{
    SendMessage(SB_SIMPLE, simple ? 1 : 0, 0);
}

void VyStatusBar::SetSimpleText(const std::string& text, int drawingType) const
{
    // SB_SIMPLEID addresses the single part that is shown while SetSimple(true) is in effect.
    SendMessage(SB_SETTEXTA, static_cast<WPARAM>(SB_SIMPLEID | drawingType), reinterpret_cast<LPARAM>(text.c_str()));
}
