/*
 * Wraps OLE drag and drop for window objects. Run sends DoDragDrop through the exception bridge as
 * a DragDrop loop with no owner window. RegisterTarget ties a drop target's registration to the
 * window's WM_DESTROY.
 */
#include "vyl/vy_drag_drop.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_window.h"

namespace VyDragDrop {

HRESULT Run(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect)
{
    return VyExceptionBridge::CallModal(VyExceptionBridge::Loop::DragDrop, nullptr,
                                        [&] { return ::DoDragDrop(data, source, allowedEffects, effect); });
}

void RegisterTarget(VyWindow& window, IDropTarget* target)
{
    const HRESULT result = ::RegisterDragDrop(window.GetHandle(), target);
    // A failing HRESULT is kept bit for bit as the error code of the exception.
    if (FAILED(result)) {
        throw VyWindowsSystemCallException("::RegisterDragDrop", static_cast<uint32_t>(result), "vy_drag_drop",
                                           __LINE__);
    }
    // A window that is gone cannot be revoked any more, and OLE would keep the target alive.
    window.RegisterSingleHandler(
        WM_DESTROY,
        [&window](WPARAM, LPARAM) {
            ::RevokeDragDrop(window.GetHandle());
            // NotHandled lets the window's other WM_DESTROY handling go on after the revoke.
            return VyWindow::WMResult::NotHandled();
        },
        true);
}

} // namespace VyDragDrop
