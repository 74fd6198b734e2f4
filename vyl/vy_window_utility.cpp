/*
 * Drives the common-controls drag image for one drag. The held image list is destroyed when its
 * last holder goes, and the locked window and two flags track the calls made so far. Calls go
 * BeginDrag, DragEnter, any DragMove, DragLeave, then EndDrag. Each failing call raises with the
 * thread's last error.
 */
#include "vyl/vy_window_utility.h"
#include "vyl/vy_window.h"
#include "vyl/vy_windows_error.h"

namespace {

std::shared_ptr<std::remove_pointer_t<HIMAGELIST>> HoldList(HIMAGELIST list)
{
    return std::shared_ptr<std::remove_pointer_t<HIMAGELIST>>(list, [](HIMAGELIST held) {
        if (held && held != reinterpret_cast<HIMAGELIST>(-1)) {
            ::ImageList_Destroy(held);
        }
    });
}

} // namespace

VyDragImage::VyDragImage() : lockedWindow_(nullptr), dragging_(false), showing_(false)
{
}

VyDragImage::VyDragImage(HIMAGELIST list) : list_(HoldList(list)), lockedWindow_(nullptr), dragging_(false), showing_(false)
{
}

void VyDragImage::BeginDrag(int imageIndex, int hotSpotX, int hotSpotY)
{
    if (!::ImageList_BeginDrag(list_.get(), imageIndex, hotSpotX, hotSpotY)) {
        VyUtility::RaiseLastError("::ImageList_BeginDrag", "vy_window_utility", 51);
    }
    dragging_ = true;
}

void VyDragImage::DragEnter(const VyWindow& window, int x, int y)
{
    DragEnter(window.GetHandle(), x, y);
}

void VyDragImage::DragEnter(HWND window, int x, int y)
{
    if (!::ImageList_DragEnter(window, x, y)) {
        VyUtility::RaiseLastError("::ImageList_DragEnter", "vy_window_utility", 108);
    }
    // DragLeave passes this window back, so it must be the one that was entered.
    lockedWindow_ = window;
    showing_ = true;
}

void VyDragImage::DragEnter(int x, int y)
{
    // A null window locks the desktop.
    DragEnter(static_cast<HWND>(nullptr), x, y);
}

void VyDragImage::DragMove(int x, int y)
{
    if (!::ImageList_DragMove(x, y)) {
        VyUtility::RaiseLastError("::ImageList_DragMove", "vy_window_utility", 81);
    }
}

void VyDragImage::DragLeave()
{
    if (!::ImageList_DragLeave(lockedWindow_)) {
        VyUtility::RaiseLastError("::ImageList_DragLeave", "vy_window_utility", 89);
    }
    lockedWindow_ = nullptr;
    showing_ = false;
}

void VyDragImage::RunWhileHidden(int x, int y, const std::function<void()>& repaint)
{
    // Saved before DragLeave clears it, so the image comes back in the same window.
    HWND window = lockedWindow_;
    DragLeave();
    repaint();
    DragEnter(window, x, y);
}

void VyDragImage::EndDrag()
{
    ::ImageList_EndDrag();
    // Drops this object's share; the list is destroyed once no other holder keeps it.
    list_.reset();
    dragging_ = false;
}
