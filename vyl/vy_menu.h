// Menus: menu bars, pop-ups and sub-menus, their entries by position, and the builder of the
// script-defined entry-processor menus.
#pragma once

#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VyBmpImage;
class VyWindow;

// One entry of a menu, by position; it keeps nothing alive.
class VyMenuItem {
public:
    VyMenuItem(HMENU menu, int position) : menu_(menu), position_(position) {}
    HMENU GetMenuHandle() const { return menu_; }
    int GetIndex() const { return position_; }

    // The state setters write the whole state word: setting one flag clears the others.
    bool IsEnabled() const;
    void SetEnabled(bool enabled) const;
    bool IsChecked() const;
    void SetChecked(bool checked) const;
    bool IsHighlighted() const;
    void SetHighlighted(bool highlighted) const;
    std::string GetText() const;
    void SetText(const std::string& text) const;
    int GetId() const;
    void SetId(int id) const;
    void SetBitmap(const VyBmpImage& bitmap) const;
    void GetInfo(MENUITEMINFOA* info) const;
    void SetInfo(MENUITEMINFOA* info) const;
    // This entry becomes the one radio-checked entry of its whole menu.
    void CheckRadio() const;

private:
    UINT GetState() const;
    void SetState(UINT state) const;

    HMENU menu_;
    int position_;
};

class VyMenu : public VyUtility::WindowsHandleHolder<HMENU> {
public:
    VyMenu(HMENU menu, bool owned);
    // Reports choices as WM_COMMAND with the entry's ID.
    static VyMenu CreatePopup(bool owned);
    // Both report choices as WM_MENUCOMMAND with the entry's position.
    static VyMenu CreateSubMenu(bool owned);
    static VyMenu CreateMenuBar(bool owned);

    int GetItemCount() const;
    VyMenuItem AppendItem(int id, const std::string& text) const;
    VyMenuItem InsertItem(int position, int id, const std::string& text) const;
    // The menu takes the sub-menu over: it is destroyed with this menu, never by a holder.
    void AppendSubMenu(const VyMenu& subMenu, const std::string& text) const;
    void InsertSubMenu(int position, const VyMenu& subMenu, const std::string& text) const;
    void AppendSeparator() const;
    void InsertSeparator(int position) const;
    void InsertItemInfo(int position, MENUITEMINFOA* info) const;
    VyMenuItem GetItem(int position) const { return VyMenuItem(GetHandle(), position); }
    // Position -1 for an empty menu.
    VyMenuItem GetLastItem() const;
    // Not owned.
    VyMenu GetSubMenu(int position) const;
    // last -1 means the last entry.
    void CheckRadioItem(int checked, int first, int last) const;
    void DeleteItem(int position) const;
    void DeleteAllItems() const;
    void SetNotifyByPosition(bool on) const;
    void SetCheckOrBitmap(bool on) const;
    void SetNoCheck(bool on) const;
    void SetStyleFlag(DWORD flag, bool on) const;
    void SetMenuInfo(MENUINFO* info) const;
    void GetMenuInfo(MENUINFO* info) const;
    // The choice arrives afterwards as a message to the owner.
    void ShowPopup(const VyWindow& owner, int x, int y) const;
    void ShowPopupAtClientPoint(const VyWindow& window, int x, int y) const;

private:
    void Insert(int position, MENUITEMINFOA& info, int line) const;
};

// The top pop-up of a built tree, owned by the caller.
class VySubMenuCommand : public VyMenu {
public:
    explicit VySubMenuCommand(const VyMenu& menu) : VyMenu(menu) {}
};

class VySubMenuCommandMaker {
public:
    class Element {
    public:
        virtual ~Element() = default;
    };
    using ElementList = std::vector<std::shared_ptr<Element>>;

    class SubMenu : public Element {
    public:
        explicit SubMenu(std::string name = std::string()) : name(std::move(name)) {}
        std::string name;
        ElementList children;
    };
    class Separator : public Element {
    };
    class Item : public Element {
    public:
        virtual std::string GetName() const = 0;
        // The entry just inserted for this item (derived items store their command in its data).
        virtual void MenuItemCreated(VyMenuItem item) = 0;
    };

    // Sees every menu of the tree, parents before their sub-menus, while it is still empty.
    using MenuCreatedCallback = std::function<void(VySubMenuCommand&)>;

    VySubMenuCommandMaker() = default;
    ElementList& GetElements() { return elements_; }
    void SetMenuCreatedCallback(MenuCreatedCallback callback) { menuCreated_ = std::move(callback); }
    VySubMenuCommand MakeMenu();

private:
    VySubMenuCommand Build(const ElementList& elements);

    ElementList elements_;
    MenuCreatedCallback menuCreated_;
};
