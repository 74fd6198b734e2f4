// The image-list drag image that follows the mouse while list or tree items are dragged.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <memory>

class VyWindow;

class VyDragImage {
public:
    VyDragImage();
    // Takes the list over (typically the one a list or tree view made for the dragged item).
    explicit VyDragImage(HIMAGELIST list);

    bool IsDragging() const { return dragging_; }
    bool IsShowing() const { return showing_; }

    void BeginDrag(int imageIndex, int hotSpotX, int hotSpotY);
    void DragEnter(const VyWindow& window, int x, int y);
    void DragEnter(HWND window, int x, int y);
    // Locks the desktop.
    void DragEnter(int x, int y);
    static void DragMove(int x, int y);
    void DragLeave();
    // Hides the image while the function repaints the window, then shows it again at x, y.
    void RunWhileHidden(int x, int y, const std::function<void()>& repaint);
    // Callers leave the window first: the showing flag stays as it is.
    void EndDrag();

private:
    std::shared_ptr<std::remove_pointer_t<HIMAGELIST>> list_;
    HWND lockedWindow_;
    bool dragging_;
    bool showing_;
};
