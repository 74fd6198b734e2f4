/*
 * Splits a panel into two panes along one axis, with a bar between them that the user drags. The
 * derived classes choose the axis through the coordinate, rectangle and length methods. While the
 * mouse is captured, the bar is drawn and erased by pixel inversion. Only on button release does
 * position_ take its final value and a WM_SIZE lay the panes out again.
 */
#include "vyl/vy_splitter_panel.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_windows_error.h"

#include <algorithm>

// position_ starts at 0, so until SetSplitterPosition is called the first pane has no width.
VySplitterPanel::VySplitterPanel(int barWidth, int firstMinimum, int secondMinimum)
    : VyPanel(true), barWidth_(barWidth), firstMinimum_(firstMinimum), secondMinimum_(secondMinimum),
      firstPane_(nullptr), secondPane_(nullptr), position_(0)
{
}

VyVirticalSplitterPanel::VyVirticalSplitterPanel(int barWidth, int firstMinimum, int secondMinimum)
    : VySplitterPanel(barWidth, firstMinimum, secondMinimum)
{
}

VyHorizontalSplitterPanel::VyHorizontalSplitterPanel(int barWidth, int firstMinimum, int secondMinimum)
    : VySplitterPanel(barWidth, firstMinimum, secondMinimum)
{
}

bool VySplitterPanel::CreatedInternal()
{
    VyPanel::CreatedInternal();
    RegisterHandlers();
    return true;
}

int VySplitterPanel::ClampPosition(int position) const
{
    // For example, with length 300, bar 4 and minimums 50 and 60, the upper bound is 236: 10
    // becomes 50 and 280 becomes 236. With length 100 the upper bound is 36, which is below 50, so
    // 36 is returned.
    int clamped = std::max(firstMinimum_, position);
    int upper = GetAlongLength() - barWidth_ - secondMinimum_;
    return clamped > upper ? upper : clamped;
}

void VySplitterPanel::RegisterHandlers()
{
    RegisterSingleHandler(
        WM_SIZE,
        [this](WPARAM, LPARAM) {
            // The current size is used and not the message's values, so the WM_SIZE with zeros
            // sent on button release lays the panes out correctly.
            int along = GetAlongLength();
            int across = GetAcrossLength();
            if (firstPane_) {
                firstPane_->SetRectangle(MakeRectangle(0, position_, 0, across));
            }
            if (secondPane_) {
                // The second pane starts just past the bar and runs to the far edge.
                secondPane_->SetRectangle(MakeRectangle(position_ + barWidth_, along, 0, across));
            }
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        WM_MOUSEMOVE,
        [this](WPARAM, LPARAM lParam) {
            int along = GetCoordinate(lParam);
            // In both orientations this gives the coordinate that along did not take. When the two
            // words are equal, either one serves.
            int across = SignedHighWord(lParam) == along ? SignedLowWord(lParam) : SignedHighWord(lParam);
            bool capturing = IsCapturing();
            bool overBar = position_ <= along && along <= position_ + barWidth_ && 0 <= across &&
                           across <= GetAcrossLength();
            if (capturing || overBar) {
                ::SetCursor(::LoadCursorA(nullptr, GetSizeCursor()));
            }
            if (capturing) {
                // The bar is centred on the mouse: at 120 with a bar width of 6 it starts at 117,
                // before clamping.
                int next = ClampPosition(along - barWidth_ / 2);
                // The first draw erases the bar at its old place and the second draws it at the
                // new one.
                DrawBar();
                position_ = next;
                DrawBar();
            }
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        WM_LBUTTONDOWN,
        [this](WPARAM, LPARAM lParam) {
            int along = GetCoordinate(lParam);
            // A press counts only inside the bar's span on the along axis; the across position is
            // not checked here.
            if (position_ <= along && along <= position_ + barWidth_) {
                SetCapture();
                position_ = ClampPosition(along - barWidth_ / 2);
                DrawBar();
            }
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        WM_LBUTTONUP,
        [this](WPARAM, LPARAM lParam) {
            if (IsCapturing()) {
                // Releasing sends WM_CAPTURECHANGED, which takes the bar off the screen.
                ReleaseCapture();
                ::SetCursor(reinterpret_cast<HCURSOR>(GetClassLongPtrA(GCLP_HCURSOR)));
                // position_ changes only after the release, so the erase in WM_CAPTURECHANGED hits
                // the bar where it was last drawn.
                position_ = ClampPosition(GetCoordinate(lParam) - barWidth_ / 2);
                SendMessage(WM_SIZE, 0, 0);
            }
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        WM_CAPTURECHANGED,
        [this](WPARAM, LPARAM) {
            // This also runs when capture is lost some other way, so the drawn bar never stays on
            // the screen.
            DrawBar();
            return WMResult::Handled(0);
        },
        false);
}

void VySplitterPanel::DrawBar() const
{
    VyReleasableDeviceContext context = GetDeviceContext();
    HBRUSH brush = ::CreateSolidBrush(RGB(0, 0, 0));
    context.SetROP2(R2_NOT);
    context.SetBkMode(TRANSPARENT);
    HGDIOBJ previous = context.SelectObject(brush);
    context.Rectangle(MakeRectangle(position_, position_ + barWidth_, 0, GetAcrossLength()));
    // The old object is selected back before the brush is deleted, so the brush is not deleted
    // while it is still selected.
    context.SelectObject(previous);
    context.DeleteObject(brush);
}
