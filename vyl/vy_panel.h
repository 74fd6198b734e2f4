// The library's own window class VYPANEL: tables of command, notification and menu handlers on
// top of the single handlers, so that every control's notification and every menu choice reaches
// the code of the panel (form, dialog, page) that holds it.
#pragma once

#include "vyl/vy_window.h"

#include <commctrl.h>
#include <functional>
#include <map>
#include <vector>

class VyMenu;
class VyMenuItem;

class VyPanel : public VyWindow {
public:
    using CommandHandler = std::function<WMResult(int code, HWND control)>;
    using NotifyHandler = std::function<WMResult(NMHDR* header)>;
    using MenuCommandHandler = std::function<WMResult(VyMenuItem item)>;
    using SizeHandler = std::function<WMResult(int type, int width, int height)>;
    using SizingHandler = std::function<WMResult(int edge, RECT& rectangle)>;
    using PaintHandler = std::function<WMResult()>;

    // What no handler answers goes to the parent object when passUnhandledToParent is set.
    explicit VyPanel(bool passUnhandledToParent);
    ~VyPanel() override;

    DWORD GetStyle() const override { return 0; }
    DWORD GetExtendedStyle() const override { return 0; }
    const char* GetClassName() const override { return "VYPANEL"; }
    bool CreatedInternal() override;

    static void RegisterPanelClass();
    static void RegisterPanelClass(HINSTANCE instance);

    void AddCommandHandler(int id, CommandHandler handler);
    void ClearCommandHandlers(int id);
    // Runs the ID's list as a WM_COMMAND would.
    WMResult CallCommandHandlers(int id, int code, HWND control);
    void AddNotifyHandler(int id, NotifyHandler handler);
    void ClearNotifyHandlers(int id);
    void AddMenuCommandHandler(const VyMenu& menu, MenuCommandHandler handler);
    void RemoveMenuCommandHandlers(const VyMenu& menu);
    // Leaves an empty list: that menu's choices are answered and go nowhere else.
    void ClearMenuCommandHandlers(const VyMenu& menu);

    void RegisterWMSize(SizeHandler handler, bool chain);
    void RegisterWMSizing(SizingHandler handler, bool chain);
    void RegisterWMPaint(PaintHandler handler, bool chain);

    // WM_SIZING handlers: the first four keep the height (or the width) that the panel's window has.
    SizingHandler MakeCanChangeOnlyHorizontalHandlerWithMinimumWidth(int minimumWidth) const;
    SizingHandler MakeCanChangeOnlyHorizontalHandler() const;
    SizingHandler MakeCanChangeOnlyVerticalHandlerWithMinimumHeight(int minimumHeight) const;
    SizingHandler MakeCanChangeOnlyVerticalHandler() const;
    // Answers not handled, so that the default processing still runs.
    static SizingHandler MakeMinimumSizedHandler(int minimumWidth, int minimumHeight);

    bool IsPassingUnhandledToParent() const { return passUnhandledToParent_; }

private:
    template <class List, class... Arguments>
    WMResult RunList(const List* list, Arguments... arguments) const;
    WMResult OnMenuCommand(WPARAM position, LPARAM menu);

    bool passUnhandledToParent_;
    std::map<int, std::vector<CommandHandler>> commandHandlers_;
    std::map<int, std::vector<NotifyHandler>> notifyHandlers_;
    std::map<HMENU, std::vector<MenuCommandHandler>> menuCommandHandlers_;
};
