// OLE drag and drop for window objects: the drag loop run through the exception bridge, and
// drop targets registered for the lifetime of their window.
#pragma once

#include <windows.h>
#include <ole2.h>

class VyWindow;

namespace VyDragDrop {

// DoDragDrop. An exception that one of our procedures or COM methods raised inside the drag
// loop ends the loop and leaves here once the loop has returned.
HRESULT Run(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect);

// RegisterDragDrop for the window; the registration, and with it OLE's reference to the
// target, goes when the window is destroyed. A failure names "::RegisterDragDrop".
void RegisterTarget(VyWindow& window, IDropTarget* target);

} // namespace VyDragDrop
