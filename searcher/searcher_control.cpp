/*
 * Builds the main window's controls and their contents. Menus get their texts from the string
 * table. The tool bar places labels and combo boxes over separators sized for them. The splitter
 * fits a restored position at the first layout with room. The tree keeps a shared ItemIDList for
 * each shell item in items_ and stores raw pointers as item data, which GetItemIDList reads back
 * and GetSharedItemIDList maps to the owning pointer. The list stores Entry pointers as row
 * parameters the same way.
 */
#include "searcher/searcher_control.h"

#include "common/exception.h"
#include "common/string_table.h"
#include "searcher/searcher_entry.h"
#include "searcher/searcher_icon_list.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"

#include <algorithm>

namespace VELKARO {
namespace Searcher {

namespace Text = StringTable::Searcher::Main;

namespace {

constexpr const char* SourceName = "searcher\\searcher_control";

// The development menu's title is written in Japanese whatever the language library; menus take
// ANSI texts.
std::string AnsiFromUtf8(const char* utf8)
{
    // Two passes per conversion: a call with no buffer returns the size needed, which includes the
    // terminator because the input length is -1, and a second call fills the buffer.
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(wideLength, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), wideLength);
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(length, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    // The length counted the terminator, so it is dropped here: 7 means 6 characters. A failed
    // conversion returns 0 and gives an empty text.
    text.resize(length > 0 ? length - 1 : 0);
    return text;
}

// How wide the text is in the window's own font.
int TextWidth(const VyWindow& window, const std::string& text)
{
    const VyReleasableDeviceContext context = window.GetDeviceContext();
    // The window's own font is selected so the width matches what the label draws. The previous
    // object is put back before the context is released.
    const HGDIOBJ previous = context.SelectObject(reinterpret_cast<HGDIOBJ>(window.SendMessage(WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32A(context.GetHandle(), text.c_str(), static_cast<int>(text.size()), &size);
    context.SelectObject(previous);
    return size.cx;
}

} // namespace

MenuBar BuildMenuBar(bool testMode)
{
    // The bar and the export sub-menu are made together so the tool bar can open the same export
    // menu.
    MenuBar menus{VyMenu::CreateMenuBar(false), VyMenu::CreateSubMenu(false)};
    VyMenu file = VyMenu::CreateSubMenu(false);
    file.AppendSubMenu(menus.exportMenu, Text::Menu::FileExport.GetString());
    // Item 0 is the Export sub-menu just appended, the first entry of the File menu.
    file.GetItem(0).SetBitmap(IconList::GetBitmap(IconList::Export));
    menus.exportMenu.AppendItem(Command::ExportCsv, Text::Menu::FileExportCSVToFile.GetString());
    menus.exportMenu.AppendItem(Command::ExportTsv, Text::Menu::FileExportTSVToClipboard.GetString());
    file.AppendSeparator();
    file.AppendItem(Command::Close, Text::Menu::FileClose.GetString());
    menus.bar.AppendSubMenu(file, Text::Menu::File.GetString());

    VyMenu tool = VyMenu::CreateSubMenu(false);
    tool.AppendItem(Command::Settings, Text::Menu::ToolSettings.GetString());
    menus.bar.AppendSubMenu(tool, Text::Menu::Tool.GetString());

    if (testMode) {
        VyMenu development = VyMenu::CreateSubMenu(false);
        development.AppendItem(Command::Test1, "Test1");
        development.AppendItem(Command::Test2, "Test2");
        development.AppendItem(Command::Test3, "Test3");
        // The title is written as UTF-8 bytes and converted, because the menu takes ANSI text.
        menus.bar.AppendSubMenu(development, AnsiFromUtf8("\xE9\x96\x8B\xE7\x99\xBA\xE4\xB8\xAD"));
    }
    return menus;
}

VyMenu BuildTreePopupMenu()
{
    VyMenu menu = VyMenu::CreatePopup(true);
    menu.AppendItem(Command::OpenDirectory, Text::PopupTree::OpenDirectory.GetString());
    return menu;
}

// The order sets the positions: hide at 0, separator at 1, and the processor sub-menu at 2, which
// ProcessorMenuPosition must match.
EntryPopupMenu::EntryPopupMenu() : menu_(VyMenu::CreatePopup(true)), processorMenu_(VyMenu::CreateSubMenu(false))
{
    menu_.AppendItem(Command::HideEntries, Text::PopupEntry::HideEntry.GetString());
    menu_.AppendSeparator();
    menu_.AppendSubMenu(processorMenu_, Text::PopupEntry::ProcessorMenu.GetString());
}

void EntryPopupMenu::ReplaceProcessorMenu(const VyMenu& subMenu)
{
    // The title is read before the insert, because the insert pushes the old entry down to the
    // next position.
    const std::string title = menu_.GetItem(ProcessorMenuPosition).GetText();
    menu_.InsertSubMenu(ProcessorMenuPosition, subMenu, title);
    // Deleting the old entry destroys the old sub-menu with it.
    menu_.DeleteItem(ProcessorMenuPosition + 1);
    // Wrapped again by handle so that processorMenu_ names the sub-menu now in the pop-up.
    processorMenu_ = VyMenu(subMenu.GetHandle(), false);
}

// Buttons appear in the order they are added. Each label and combo is placed from the rectangle of
// its own separator, so it must be added after everything to its left.
bool MainToolBar::CreatedInternal()
{
    VyToolBar::CreatedInternal();
    SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    SetImageList(IconList::GetImageList());
    namespace Tool = Text::Toolbar;
    auto image = [](int icon) { return IconList::GetImageIndex(icon); };
    AddButton(Command::ReloadScripts, image(IconList::ReloadScripts), Tool::ReloadSquirrelScript.GetString(), 0);
    AddButton(Command::ShowOutput, image(IconList::Output), Tool::ShowSquirrelOutputDialog.GetString(), 0);
    AddSeparator(0);
    // The whole button opens a drop-down, which is the export menu, instead of running a command.
    AddButton(Command::Export, image(IconList::Export), Tool::Export.GetString(), BTNS_WHOLEDROPDOWN);
    AddButton(Command::Home, image(IconList::Home), Tool::Home.GetString(), 0);
    AddSeparator(0);
    // The ids 5000 to 5002 serve both as the label's control id and as its separator's id, so
    // GetButton finds the placeholder.
    AddLabel(filterLabel_, 5000, 48, Tool::FilterLabel.GetString());
    AddCombo(displayFilter_, Command::DisplayFilter, 148, 140);
    AddSeparator(0);
    AddButton(Command::AutoDisplayCells, image(IconList::AutoDisplayCells), Tool::AutoDisplayCells.GetString(),
              BTNS_CHECK);
    AddLabel(columnLabel_, 5001, 60, Tool::SelectColumnLabel.GetString());
    AddCombo(columnGroup_, Command::ColumnGroup, 128, 120);
    AddButton(Command::DisplayCells, image(IconList::DisplayCells), Tool::DisplayCells.GetString(), 0);
    AddSeparator(0);
    AddLabel(searchLabel_, 5002, 80, Tool::ExecuteSearchLabel.GetString());
    AddCombo(searchMethod_, Command::SearchMethod, 268, 260);
    AddButton(Command::ExecuteSearch, image(IconList::ExecuteSearch), Tool::ExecuteSearch.GetString(), 0);
    return true;
}

// A label or a combo box stands over a separator as wide as it. A label is never narrower than
// its text: a static control cuts what does not fit.
void MainToolBar::AddLabel(Label& label, int id, int width, const std::string& text)
{
    label.CreateWith(CreateParameter(this, id));
    label.SetText(text);
    // Example: a 48-pixel minimum with text 56 pixels wide gives a label 56 wide and a separator
    // 60 wide.
    width = std::max(width, TextWidth(label, text));
    AddSeparator(id);
    // A separator's image value is its width on a tool bar; the extra 4 pixels leave a margin on
    // the left.
    GetButton(id).SetImage(width + 4);
    RECT place{};
    GetButton(id).GetRectangle(&place);
    label.SetPositionSize(place.left + 4, 0, width, 22);
    label.Show();
}

void MainToolBar::AddCombo(ComboBox& combo, int id, int placeholderWidth, int boxWidth)
{
    // The separator is added and sized first so its rectangle is known before the combo is placed
    // over it.
    AddSeparator(id);
    GetButton(id).SetImage(placeholderWidth);
    RECT place{};
    GetButton(id).GetRectangle(&place);
    combo.CreateWith(CreateParameter(this, id));
    // The height is that of the dropped list.
    combo.SetPositionSize(place.left + 4, 2, boxWidth, 120);
    combo.Show();
}

bool MainSplitter::CreatedInternal()
{
    VyVirticalSplitterPanel::CreatedInternal();
    // Runs before the panel's own layout, which then places the panes at the fitted position.
    RegisterSingleHandler(
        WM_SIZE,
        [this](WPARAM, LPARAM) {
            // The position is fitted only when the length holds both minimums plus the bar. A tiny
            // or minimised layout leaves the flag set for a later one.
            if (restored_ && GetAlongLength() >= GetFirstMinimum() + GetBarWidth() + GetSecondMinimum()) {
                SetSplitterPosition(ClampPosition(GetSplitterPosition()));
                restored_ = false;
            }
            // Not handled, so the panel's own size handling still runs after this.
            return WMResult::NotHandled();
        },
        true);
    return true;
}

void MainSplitter::SetRestoredPosition(int position)
{
    SetSplitterPosition(position);
    restored_ = true;
}

bool MainTree::CreatedInternal()
{
    VyTreeView::CreatedInternal();
    SetImageList(IconList::GetImageList());
    SetItemHeight(GetItemHeight() + 2);
    return true;
}

void MainTree::Initialize()
{
    // With no Drives folder the tree stays empty.
    ItemIDList::SharedPtr drives = ItemIDList::GetDrivesItemIDList(owner_);
    if (!drives) {
        return;
    }
    // Stored before insertion, because the tree item keeps only the raw pointer.
    items_.push_back(drives);
    InsertItem(GetRoot(), drives.get());
}

VyTreeItem MainTree::InsertItem(const VyTreeItem& parent, ItemIDList* item)
{
    // The caller must keep the item alive. InsertItem itself does not add it to items_.
    VyTreeItem child = parent.AddLastChild(item->GetDisplayName());
    TVITEMA record{};
    record.hItem = child.GetHandle();
    record.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    record.lParam = reinterpret_cast<LPARAM>(item);
    record.iImage = item->GetIconIndex();
    record.iSelectedImage = item->GetOpenIconIndex();
    // A folder whose only sub-folders are archives gets no expand button.
    if (item->HasSubFolder()) {
        // Enumerates the child folders of every item that is inserted. A child with no path has an
        // empty path, so it counts as not an archive and the item gets a button.
        for (const ItemIDList::SharedPtr& folder : item->GetChildFolders(owner_)) {
            if (!VyString::EndsWith(folder->GetPath(), ".zip")) {
                record.mask |= TVIF_CHILDREN;
                record.cChildren = 1;
                break;
            }
        }
    }
    if (item->IsGhosted()) {
        // A ghosted item is drawn cut, that is dimmed.
        record.state |= TVIS_CUT;
        record.stateMask |= TVIS_CUT;
    }
    if (item->IsShare()) {
        record.state |= INDEXTOOVERLAYMASK(1);
        record.stateMask |= TVIS_OVERLAYMASK;
    }
    if (item->IsLink()) {
        // The link overlay replaces the share overlay, so an item that is both shared and a link
        // shows overlay 2.
        record.state = (record.state & ~TVIS_OVERLAYMASK) | INDEXTOOVERLAYMASK(2);
        record.stateMask |= TVIS_OVERLAYMASK;
    }
    child.SetItem(&record);
    return child;
}

void MainTree::AddChildren(const VyTreeItem& item)
{
    ItemIDList* list = GetItemIDList(item);
    if (!list) {
        return;
    }
    // Every child is kept in items_, but only one whose path is an existing directory is inserted.
    // Virtual folders, which have no path, are left out.
    for (const ItemIDList::SharedPtr& child : list->GetChildFolders(owner_)) {
        items_.push_back(child);
        const std::string path = child->GetPath();
        if (!path.empty() && VyPath::IsDirectory(path)) {
            InsertItem(item, child.get());
        }
    }
}

ItemIDList::SharedPtr MainTree::GetSharedItemIDList(const ItemIDList* item) const
{
    // Linear search over everything the tree ever received.
    for (const ItemIDList::SharedPtr& held : items_) {
        if (held.get() == item) {
            return held;
        }
    }
    throw InternalException(SourceName, 248);
}

ItemIDList* MainTree::GetItemIDList(const VyTreeItem& item) const
{
    // The root is the tree's hidden root and carries no item data.
    if (item.IsInvalid() || item.IsRoot()) {
        return nullptr;
    }
    return VyTreeItemWith<ItemIDList>(item).GetData();
}

bool MainList::CreatedInternal()
{
    VyListView::CreatedInternal();
    SetFullRowSelect(true);
    SetHeaderDragDrop(true);
    SetGridLines(true);
    DeleteAllColumns();
    AddColumn(Text::DefaultFirstColumnName.GetString(), 80);
    SetSmallImageList(IconList::GetImageList());
    // Resets the first column to 80, since the list has no rows yet.
    AdjustFirstColumnWidth();
    return true;
}

void MainList::AddColumn(const std::string& name, int width)
{
    VyListViewColumn column = VyListView::AddColumn();
    column.SetText(name);
    column.SetWidth(width);
}

void MainList::SetColumns(const std::vector<std::string>& names)
{
    DeleteAllColumns();
    AddColumn(Text::DefaultFirstColumnName.GetString(), 80);
    for (const std::string& name : names) {
        AddColumn(name, 80);
    }
    AdjustFirstColumnWidth();
}

void MainList::AddEntry(Entry* entry)
{
    VyListViewItem item = AddItem();
    // The name is held in a local so that pszText points at live text while SetItem runs.
    const std::string name = entry->GetDisplayName();
    LVITEMA record{};
    record.mask = LVIF_PARAM | LVIF_TEXT | LVIF_IMAGE;
    record.iItem = item.GetIndex();
    record.lParam = reinterpret_cast<LPARAM>(entry);
    // LVITEMA's text field is not const. The control copies the text while setting the item and
    // does not keep the pointer.
    record.pszText = const_cast<char*>(name.c_str());
    record.iImage = entry->GetIconIndex();
    item.SetItem(&record);
}

Entry* MainList::GetEntry(int index)
{
    return reinterpret_cast<Entry*>(GetItem(index).GetParam());
}

void MainList::AdjustFirstColumnWidth()
{
    // The column is sized to its contents when rows exist; an empty list gets the fixed 80 pixels
    // instead of a width fitted to no rows.
    if (GetItemCount() > 0) {
        GetColumn(0).AutoSizeWidth();
    } else {
        GetColumn(0).SetWidth(80);
    }
}

} // namespace Searcher
} // namespace VELKARO
