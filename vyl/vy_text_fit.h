// Controls sized to their texts. A control's rectangle is the least it gets: one whose text in
// its own font needs more grows to the right, a group box grows around what it holds, and a
// sibling that the grown control would cover moves right. The texts come from the language
// libraries, so no rectangle written in the code can suit them all.
#pragma once

#include <windows.h>

namespace VyTextFit {

// Room left between a control and the sibling it pushes to the right.
constexpr int Gap = 4;

// The window width the control needs to show its text whole in its font, with what its class
// draws beside the text (a push button's edges, a check box's box, a group box's corners); 0
// for a control that shows no text of its own, shortens its text with an ellipsis, or wraps it
// within its height.
int GetNeededWidth(HWND control);
// The width a list view's column needs for its heading.
int GetNeededColumnWidth(HWND listView, int column);

// Fits the window's child controls and the columns of its list views to their texts; returns
// the right edge, in client coordinates, of the rightmost visible child.
int FitChildren(HWND parent);
// The right edge of the rightmost visible child, in client coordinates; 0 without one.
int GetChildrenRight(HWND parent);

} // namespace VyTextFit
