/*
 * Wraps a device context handle with checked calls. Each failing API raises the last Windows error
 * tagged with the API name. The derived classes differ only in the deleter they give the holder:
 * DeleteDC for contexts the library created, ReleaseDC for a window's context.
 */
#include "vyl/vy_device_context.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_windows_error.h"

VyDeviceContextBase::VyDeviceContextBase(Deleter deleter, HDC context, bool owned)
    : WindowsHandleHolder(std::move(deleter), context, owned)
{
}

void VyDeviceContextBase::Rectangle(const RECT& rectangle) const
{
    // A false return means failure, and the last error is raised.
    if (!::Rectangle(GetHandle(), rectangle.left, rectangle.top, rectangle.right, rectangle.bottom)) {
        VyUtility::RaiseLastError("::Rectangle", "vy_device_context", 22);
    }
}

VyDeviceContext VyDeviceContextBase::CreateCompatibleDC() const
{
    // The new context is wrapped as owned, so DeleteDC frees it with the returned object.
    HDC context = ::CreateCompatibleDC(GetHandle());
    if (!context) {
        VyUtility::RaiseLastError("::CreateCompatibleDC", "vy_device_context", 32);
    }
    return VyDeviceContext(context, true);
}

int VyDeviceContextBase::SetROP2(int mode) const
{
    int previous = ::SetROP2(GetHandle(), mode);
    // A previous mode of 0 is the API's failure value, since no valid mode is 0.
    if (previous == 0) {
        VyUtility::RaiseLastError("::SetROP2", "vy_device_context", 42);
    }
    return previous;
}

int VyDeviceContextBase::SetBkMode(int mode) const
{
    int previous = ::SetBkMode(GetHandle(), mode);
    if (previous == 0) {
        VyUtility::RaiseLastError("::SetBkMode", "vy_device_context", 50);
    }
    return previous;
}

HGDIOBJ VyDeviceContextBase::SelectObject(HGDIOBJ object) const
{
    HGDIOBJ previous = nullptr;
    // A null return may also be a legitimate previous object, so failure is judged through the
    // last error rather than the return value.
    VyUtility::CallCheckingLastError([&] { previous = ::SelectObject(GetHandle(), object); },
                                     [] { VyUtility::RaiseLastError("::SelectObject", "vy_device_context", 63); });
    return previous;
}

void VyDeviceContextBase::DeleteObject(HGDIOBJ object) const
{
    if (!::DeleteObject(object)) {
        VyUtility::RaiseLastError("::DeleteObject", "vy_device_context", 72);
    }
}

// The deleter captures the handle by value, so it still names this context after the object is
// moved.
VyDeviceContext::VyDeviceContext(HDC context, bool owned)
    : VyDeviceContextBase([context] { ::DeleteDC(context); }, context, owned)
{
}

VyDeviceContext VyDeviceContext::CreateCompatible()
{
    // A null source gives a memory context compatible with the screen.
    HDC context = ::CreateCompatibleDC(nullptr);
    if (!context) {
        VyUtility::RaiseLastError("::CreateCompatibleDC", "vy_device_context", 89);
    }
    return VyDeviceContext(context, true);
}

// ReleaseDC needs the window as well as the context, so both are captured.
VyReleasableDeviceContext::VyReleasableDeviceContext(HDC context, HWND window, bool owned)
    : VyDeviceContextBase([context, window] { ::ReleaseDC(window, context); }, context, owned), window_(window)
{
}
