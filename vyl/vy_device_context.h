// Device contexts and the few drawing operations the library needs.
#pragma once

#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>

class VyDeviceContext;

class VyDeviceContextBase : public VyUtility::WindowsHandleHolder<HDC> {
public:
    void Rectangle(const RECT& rectangle) const;
    VyDeviceContext CreateCompatibleDC() const;
    // Both return the previous mode.
    int SetROP2(int mode) const;
    int SetBkMode(int mode) const;
    // Returns the object that was selected before, so that selecting it again restores the context.
    HGDIOBJ SelectObject(HGDIOBJ object) const;
    void DeleteObject(HGDIOBJ object) const;

protected:
    VyDeviceContextBase(Deleter deleter, HDC context, bool owned);
};

// A context of our own, freed with DeleteDC.
class VyDeviceContext : public VyDeviceContextBase {
public:
    VyDeviceContext(HDC context, bool owned);
    // A memory context compatible with the screen, owned.
    static VyDeviceContext CreateCompatible();
};

// A window's context, given back with ReleaseDC.
class VyReleasableDeviceContext : public VyDeviceContextBase {
public:
    VyReleasableDeviceContext(HDC context, HWND window, bool owned);
    HWND GetWindowHandle() const { return window_; }

private:
    HWND window_;
};
