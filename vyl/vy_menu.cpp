/*
 * Wraps Win32 menus. VyMenuItem reads and writes one entry by menu handle and position through a
 * MENUITEMINFOA whose mask names only the fields it touches, and every failing call is raised with
 * the API name and a source line. VyMenu creates menu bars, pop-ups and sub-menus, sends every
 * insertion through one Insert step, and changes menu-wide style flags by reading MENUINFO,
 * changing one bit and writing it back. The builder turns an element tree into pop-ups depth
 * first: each new menu goes to the callback while still empty, and each item's element gets its
 * entry right after insertion. Entries hold only a handle and a position, so they point elsewhere
 * once positions shift.
 */
#include "vyl/vy_menu.h"
#include "vyl/vy_bmp_image.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_window.h"
#include "vyl/vy_windows_error.h"

namespace {

// Takes the line from the caller so that Insert can report the line of the method that asked for
// the insertion.
[[noreturn]] void Raise(const char* apiName, int line)
{
    VyUtility::RaiseLastError(apiName, "vy_menu", static_cast<uint32_t>(line));
}

// Zeroes the rest of the struct, so a later Get or Set call sees only the fields the mask names.
MENUITEMINFOA ItemInfo(UINT mask)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return info;
}

// -1 is the API's failure value; raising here keeps it out of position arithmetic such as
// GetItemCount() - 1.
int ItemCount(HMENU menu)
{
    int count = ::GetMenuItemCount(menu);
    if (count == -1) {
        Raise("::GetMenuItemCount", __LINE__);
    }
    return count;
}

HMENU NewPopup()
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu) {
        Raise("::CreatePopupMenu", __LINE__);
    }
    return menu;
}

} // namespace

// ---- entries ----

void VyMenuItem::GetInfo(MENUITEMINFOA* info) const
{
    if (!::GetMenuItemInfoA(menu_, static_cast<UINT>(position_), TRUE, info)) {
        Raise("::GetMenuItemInfo", __LINE__);
    }
}

void VyMenuItem::SetInfo(MENUITEMINFOA* info) const
{
    if (!::SetMenuItemInfoA(menu_, static_cast<UINT>(position_), TRUE, info)) {
        Raise("::SetMenuItemInfo", __LINE__);
    }
}

UINT VyMenuItem::GetState() const
{
    MENUITEMINFOA info = ItemInfo(MIIM_STATE);
    GetInfo(&info);
    return info.fState;
}

void VyMenuItem::SetState(UINT state) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_STATE);
    info.fState = state;
    SetInfo(&info);
}

bool VyMenuItem::IsEnabled() const
{
    return (GetState() & MFS_DISABLED) == 0;
}

void VyMenuItem::SetEnabled(bool enabled) const
{
    SetState(enabled ? MFS_ENABLED : MFS_DISABLED);
}

bool VyMenuItem::IsChecked() const
{
    return (GetState() & MFS_CHECKED) != 0;
}

void VyMenuItem::SetChecked(bool checked) const
{
    SetState(checked ? MFS_CHECKED : 0);
}

bool VyMenuItem::IsHighlighted() const
{
    return (GetState() & MFS_HILITE) != 0;
}

void VyMenuItem::SetHighlighted(bool highlighted) const
{
    SetState(highlighted ? MFS_HILITE : 0);
}

std::string VyMenuItem::GetText() const
{
    MENUITEMINFOA info = ItemInfo(MIIM_STRING);
    // With a null buffer, the first GetInfo only reports the text length in cch, not counting the
    // terminator.
    info.dwTypeData = nullptr;
    GetInfo(&info);
    // For "Open", cch is 4, so the buffer holds 5 chars and cch becomes 5 to leave room for the
    // terminator.
    std::string buffer(info.cch + 1, '\0');
    info.dwTypeData = &buffer[0];
    info.cch = info.cch + 1;
    GetInfo(&info);
    // Cuts at the terminator the API wrote, so the string gets the text's length, not the
    // buffer's.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

void VyMenuItem::SetText(const std::string& text) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_STRING);
    info.dwTypeData = const_cast<char*>(text.c_str());
    SetInfo(&info);
}

int VyMenuItem::GetId() const
{
    MENUITEMINFOA info = ItemInfo(MIIM_ID);
    GetInfo(&info);
    return static_cast<int>(info.wID);
}

void VyMenuItem::SetId(int id) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_ID);
    info.wID = static_cast<UINT>(id);
    SetInfo(&info);
}

void VyMenuItem::SetBitmap(const VyBmpImage& bitmap) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_BITMAP);
    info.hbmpItem = bitmap.GetHandle();
    SetInfo(&info);
}

void VyMenuItem::CheckRadio() const
{
    // A non-owning VyMenu over the same handle, with the range 0 to -1 covering every entry of the
    // menu.
    VyMenu(menu_, false).CheckRadioItem(position_, 0, -1);
}

// ---- menus ----

VyMenu::VyMenu(HMENU menu, bool owned) : WindowsHandleHolder([menu] { ::DestroyMenu(menu); }, menu, owned)
{
}

VyMenu VyMenu::CreatePopup(bool owned)
{
    VyMenu menu(NewPopup(), owned);
    // Check-or-bitmap style lets an entry's bitmap take the check mark's place.
    menu.SetCheckOrBitmap(true);
    return menu;
}

VyMenu VyMenu::CreateSubMenu(bool owned)
{
    // The temporary is built unowned, so it does not destroy the handle when it goes; the new
    // holder takes ownership as the caller asks.
    HMENU handle = CreatePopup(false).GetHandle();
    VyMenu menu(handle, owned);
    menu.SetNotifyByPosition(true);
    return menu;
}

VyMenu VyMenu::CreateMenuBar(bool owned)
{
    HMENU handle = ::CreateMenu();
    if (!handle) {
        Raise("::CreateMenu", __LINE__);
    }
    VyMenu menu(handle, owned);
    menu.SetNotifyByPosition(true);
    return menu;
}

int VyMenu::GetItemCount() const
{
    return ItemCount(GetHandle());
}

void VyMenu::Insert(int position, MENUITEMINFOA& info, int line) const
{
    if (!::InsertMenuItemA(GetHandle(), static_cast<UINT>(position), TRUE, &info)) {
        Raise("::InsertMenuItem", line);
    }
}

VyMenuItem VyMenu::AppendItem(int id, const std::string& text) const
{
    // Inserting at the current count puts the entry after the last one, and the returned entry has
    // that position.
    return InsertItem(GetItemCount(), id, text);
}

VyMenuItem VyMenu::InsertItem(int position, int id, const std::string& text) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_ID | MIIM_STRING);
    info.wID = static_cast<UINT>(id);
    info.dwTypeData = const_cast<char*>(text.c_str());
    info.cch = static_cast<UINT>(text.size());
    Insert(position, info, __LINE__);
    return GetItem(position);
}

void VyMenu::AppendSubMenu(const VyMenu& subMenu, const std::string& text) const
{
    InsertSubMenu(GetItemCount(), subMenu, text);
}

void VyMenu::InsertSubMenu(int position, const VyMenu& subMenu, const std::string& text) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_SUBMENU | MIIM_STRING);
    info.hSubMenu = subMenu.GetHandle();
    info.dwTypeData = const_cast<char*>(text.c_str());
    info.cch = static_cast<UINT>(text.size());
    // Insert raises before ownership is released, so a failed insertion leaves the sub-menu with
    // its holder.
    Insert(position, info, __LINE__);
    // Windows destroys a sub-menu with the menu that holds it; a holder doing it as well would
    // destroy it twice, or pull it out from under a live parent.
    subMenu.ReleaseOwnership();
}

void VyMenu::AppendSeparator() const
{
    InsertSeparator(GetItemCount());
}

void VyMenu::InsertSeparator(int position) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_FTYPE);
    info.fType = MFT_SEPARATOR;
    Insert(position, info, __LINE__);
}

void VyMenu::InsertItemInfo(int position, MENUITEMINFOA* info) const
{
    Insert(position, *info, __LINE__);
}

VyMenuItem VyMenu::GetLastItem() const
{
    return GetItem(GetItemCount() - 1);
}

VyMenu VyMenu::GetSubMenu(int position) const
{
    MENUITEMINFOA info = ItemInfo(MIIM_SUBMENU);
    GetItem(position).GetInfo(&info);
    return VyMenu(info.hSubMenu, false);
}

void VyMenu::CheckRadioItem(int checked, int first, int last) const
{
    if (last == -1) {
        // With 5 entries, last -1 becomes 4, so the range is positions 0 to 4.
        last = GetItemCount() - 1;
    }
    if (!::CheckMenuRadioItem(GetHandle(), static_cast<UINT>(first), static_cast<UINT>(last),
                              static_cast<UINT>(checked), MF_BYPOSITION)) {
        Raise("::CheckMenuRadioItem", __LINE__);
    }
}

void VyMenu::DeleteItem(int position) const
{
    if (::DeleteMenu(GetHandle(), static_cast<UINT>(position), MF_BYPOSITION) != 1) {
        Raise("::DeleteMenu", __LINE__);
    }
}

void VyMenu::DeleteAllItems() const
{
    // Each deletion shifts the remaining entries down, so position 0 is always the next one, and
    // the count is read again on every pass.
    while (GetItemCount() != 0) {
        DeleteItem(0);
    }
}

void VyMenu::SetNotifyByPosition(bool on) const
{
    SetStyleFlag(MNS_NOTIFYBYPOS, on);
}

void VyMenu::SetCheckOrBitmap(bool on) const
{
    SetStyleFlag(MNS_CHECKORBMP, on);
}

void VyMenu::SetNoCheck(bool on) const
{
    SetStyleFlag(MNS_NOCHECK, on);
}

void VyMenu::SetStyleFlag(DWORD flag, bool on) const
{
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    // Reads the current style first, so setting one flag leaves the others, such as
    // notify-by-position, as they were.
    GetMenuInfo(&info);
    info.dwStyle = on ? (info.dwStyle | flag) : (info.dwStyle & ~flag);
    SetMenuInfo(&info);
}

void VyMenu::SetMenuInfo(MENUINFO* info) const
{
    if (!::SetMenuInfo(GetHandle(), info)) {
        Raise("::SetMenuInfo", __LINE__);
    }
}

void VyMenu::GetMenuInfo(MENUINFO* info) const
{
    if (!::GetMenuInfo(GetHandle(), info)) {
        Raise("::GetMenuInfo", __LINE__);
    }
}

void VyMenu::ShowPopup(const VyWindow& owner, int x, int y) const
{
    HMENU menu = GetHandle();
    BOOL shown = VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Menu, owner.GetHandle(), [&] {
        // Without TPM_RETURNCMD the call returns only success or failure; the chosen entry arrives
        // later as a message.
        return ::TrackPopupMenuEx(menu, 0, x, y, owner.GetHandle(), nullptr);
    });
    if (!shown) {
        Raise("::TrackPopupMenuEx", __LINE__);
    }
}

void VyMenu::ShowPopupAtClientPoint(const VyWindow& window, int x, int y) const
{
    POINT point{x, y};
    // TrackPopupMenuEx works in screen coordinates, so the client point is converted first.
    if (!::ClientToScreen(window.GetHandle(), &point)) {
        Raise("::ClientToScreen", __LINE__);
    }
    ShowPopup(window, point.x, point.y);
}

// ---- the builder ----

VySubMenuCommand VySubMenuCommandMaker::MakeMenu()
{
    return Build(elements_);
}

VySubMenuCommand VySubMenuCommandMaker::Build(const ElementList& elements)
{
    // Held owned from the start, so that a failure on the way destroys it.
    VySubMenuCommand menu(VyMenu(NewPopup(), true));
    menu.SetCheckOrBitmap(true);
    menu.SetNotifyByPosition(true);
    // Runs before any entry is added, so the callback always sees the menu empty.
    menuCreated_(menu);
    for (const auto& element : elements) {
        if (auto* subMenu = dynamic_cast<SubMenu*>(element.get())) {
            // The child is finished before it is attached; if attaching fails, the child's own
            // holder still owns it.
            VySubMenuCommand child = Build(subMenu->children);
            menu.AppendSubMenu(child, subMenu->name);
        } else if (dynamic_cast<Separator*>(element.get())) {
            menu.AppendSeparator();
        } else if (auto* item = dynamic_cast<Item*>(element.get())) {
            std::string name = item->GetName();
            // Every built entry gets ID 0, so a choice is told apart by its position.
            VyMenuItem entry = menu.AppendItem(0, name);
            // Called right after insertion, while the entry's position still matches its element.
            item->MenuItemCreated(entry);
        } else {
            // An element that is none of the three kinds ends the build with an internal
            // exception.
            throw VyInternalException("vy_menu", __LINE__);
        }
    }
    return menu;
}
