// Controls of the system's window classes: window objects whose styles and class names come from
// templates, and the few small controls that add operations of their own.
#pragma once

#include "vyl/vy_window.h"

#include <commctrl.h>
#include <string>
#include <vector>

namespace VyWindowClassName {
struct Static {
    static constexpr const char* name = "STATIC";
};
struct Button {
    static constexpr const char* name = "BUTTON";
};
struct Edit {
    static constexpr const char* name = "EDIT";
};
struct ListBox {
    static constexpr const char* name = "LISTBOX";
};
struct ComboBox {
    static constexpr const char* name = "COMBOBOX";
};
struct ScrollBar {
    static constexpr const char* name = "SCROLLBAR";
};
struct Progress {
    static constexpr const char* name = "msctls_progress32";
};
struct TrackBar {
    static constexpr const char* name = "msctls_trackbar32";
};
struct ListView {
    static constexpr const char* name = "SysListView32";
};
struct TreeView {
    static constexpr const char* name = "SysTreeView32";
};
struct ToolBar {
    static constexpr const char* name = "ToolbarWindow32";
};
struct StatusBar {
    static constexpr const char* name = "msctls_statusbar32";
};
struct TabControl {
    static constexpr const char* name = "SysTabControl32";
};
} // namespace VyWindowClassName

template <DWORD Style, DWORD ExtendedStyle, class ClassName>
class BasedOnVyWindow : public VyWindow {
public:
    DWORD GetStyle() const override { return Style; }
    DWORD GetExtendedStyle() const override { return ExtendedStyle; }
    const char* GetClassName() const override { return ClassName::name; }
};

// Adds style bits to a control class; layers nest.
template <class Base, DWORD Style>
class VyWindowWithStyle : public Base {
public:
    using Base::Base;
    DWORD GetStyle() const override { return Base::GetStyle() | Style; }
};

// Replaces a control class's style, dropping its own bits.
template <class Base, DWORD Style>
class VyWindowOverwriteStyle : public Base {
public:
    using Base::Base;
    DWORD GetStyle() const override { return Style; }
};

using VyLabel = BasedOnVyWindow<0, 0, VyWindowClassName::Static>;
using VyPushButton = BasedOnVyWindow<WS_TABSTOP, 0, VyWindowClassName::Button>;

class VyButtonWithCheck : public BasedOnVyWindow<WS_TABSTOP, 0, VyWindowClassName::Button> {
public:
    // Checked or indeterminate.
    bool GetCheck() const;
    void SetCheck(bool checked) const;
};

class VyEdit : public BasedOnVyWindow<WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, VyWindowClassName::Edit> {
public:
    void SetReadOnly(bool readOnly) const;
    LRESULT GetFirstVisibleLine() const;
    void SetLimitText(unsigned count) const;
};

class VyStatusBar : public BasedOnVyWindow<WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, 0, VyWindowClassName::StatusBar> {
public:
    VyStatusBar() = default;
    // The list holds count right edges; -1 extends a part to the window's right border.
    void SetParts(int count, std::vector<int> rightEdges) const;
    // The drawing type is 0 or SBT_ flags (bits 8 to 15).
    void SetText(int part, const std::string& text, int drawingType = 0) const;
    void SetSimple(bool simple) const;
    void SetSimpleText(const std::string& text, int drawingType) const;
    using VyWindow::SetText;
};
