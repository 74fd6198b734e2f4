// The controls of the searcher's main window: its menus, the tool bar with its labels and three
// combo boxes, the folder tree over shell items and the list of entries.
#pragma once

#include "searcher/item_id_list.h"
#include "vyl/vy_control.h"
#include "vyl/vy_item_controls.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_menu.h"
#include "vyl/vy_splitter_panel.h"
#include "vyl/vy_tool_bar.h"
#include "vyl/vy_tree_view.h"

#include <string>
#include <vector>

namespace VELKARO {
namespace Searcher {

class Entry;

// Command IDs of the menus and the tool bar.
namespace Command {
inline constexpr int Close = 2000;
inline constexpr int Export = 2001;
inline constexpr int ExportCsv = 2002;
inline constexpr int ExportTsv = 2003;
inline constexpr int Home = 2004;
inline constexpr int Settings = 2005;
inline constexpr int ReloadScripts = 2006;
inline constexpr int ShowOutput = 2007;
inline constexpr int DisplayFilter = 2008;
inline constexpr int AutoDisplayCells = 2009;
inline constexpr int ColumnGroup = 2010;
inline constexpr int DisplayCells = 2011;
inline constexpr int SearchMethod = 2012;
inline constexpr int ExecuteSearch = 2013;
inline constexpr int OpenDirectory = 2014;
inline constexpr int HideEntries = 2015;
inline constexpr int Test1 = 2016;
inline constexpr int Test2 = 2017;
inline constexpr int Test3 = 2018;
} // namespace Command

struct MenuBar {
    VyMenu bar;
    // The File > Export sub-menu, which the tool bar's Export button opens as well.
    VyMenu exportMenu;
};
// The development menu only in test mode.
MenuBar BuildMenuBar(bool testMode);
VyMenu BuildTreePopupMenu();

class EntryPopupMenu {
public:
    static constexpr int ProcessorMenuPosition = 2;

    EntryPopupMenu();
    const VyMenu& GetMenu() const { return menu_; }
    const VyMenu& GetProcessorMenu() const { return processorMenu_; }
    // The sub-menu takes the old one's place and title; the pop-up owns it from now on.
    void ReplaceProcessorMenu(const VyMenu& subMenu);
    // The row the menu was opened for; -1 for none.
    int GetTargetItem() const { return targetItem_; }
    void SetTargetItem(int index) { targetItem_ = index; }

private:
    VyMenu menu_;
    VyMenu processorMenu_;
    int targetItem_ = -1;
};

class MainToolBar : public VyWindowWithStyle<VyToolBar, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS> {
public:
    using ComboBox = VyWindowWithStyle<VyComboBox, WS_VSCROLL | CBS_DISABLENOSCROLL | CBS_DROPDOWN>;
    using Label = VyWindowWithStyle<VyLabel, SS_CENTER | SS_CENTERIMAGE>;

    bool CreatedInternal() override;

    ComboBox& GetDisplayFilterCombo() { return displayFilter_; }
    ComboBox& GetColumnGroupCombo() { return columnGroup_; }
    ComboBox& GetSearchMethodCombo() { return searchMethod_; }

private:
    void AddLabel(Label& label, int id, int width, const std::string& text);
    void AddCombo(ComboBox& combo, int id, int placeholderWidth, int boxWidth);

    ComboBox displayFilter_;
    ComboBox columnGroup_;
    ComboBox searchMethod_;
    Label filterLabel_;
    Label columnLabel_;
    Label searchLabel_;
};

// The bar between the tree and the list. A restored position may be anything: the first layout
// with room for both minimums (not that of a minimised window) brings it to where both panes
// keep their width, as a drag would, since a pane hidden behind the window's edge could never be
// dragged back. Resizing the window never moves the bar: narrowed and widened again, the window
// shows the panes as before.
class MainSplitter : public VyVirticalSplitterPanel {
public:
    MainSplitter() : VyVirticalSplitterPanel(4, 24, 24) {}
    bool CreatedInternal() override;
    // The position read from the settings; the next layout with room limits it.
    void SetRestoredPosition(int position);

private:
    bool restored_ = false;
};

// Every item the tree was given stays alive as long as the tree: its items point at them.
class MainTree : public VyWindowWithStyle<VyTreeView, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                                          TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS> {
public:
    // The owner parents what the shell shows while it enumerates.
    explicit MainTree(const VyWindow* owner) : owner_(owner) {}

    bool CreatedInternal() override;
    // The Drives folder as the only top-level item.
    void Initialize();
    VyTreeItem InsertItem(const VyTreeItem& parent, ItemIDList* item);
    // The child folders that are file-system directories; archives and virtual folders never.
    void AddChildren(const VyTreeItem& item);
    // InternalException for an item the tree never received.
    ItemIDList::SharedPtr GetSharedItemIDList(const ItemIDList* item) const;
    // Null for no item.
    ItemIDList* GetItemIDList(const VyTreeItem& item) const;
    // The first top-level item.
    VyTreeItem GetDrivesItem() const { return GetRoot().GetFirstChild(); }

private:
    const VyWindow* owner_;
    std::vector<ItemIDList::SharedPtr> items_;
};

// Every row's item data is the entry it shows, which the entry pool owns.
class MainList : public VyWindowWithStyle<VyListView, LVS_REPORT | LVS_SHOWSELALWAYS> {
public:
    bool CreatedInternal() override;
    // The searcher's own first column, then one column of 80 pixels per name.
    void SetColumns(const std::vector<std::string>& names);
    void AddEntry(Entry* entry);
    Entry* GetEntry(int index);
    void AdjustFirstColumnWidth();

private:
    void AddColumn(const std::string& name, int width);
};

} // namespace Searcher
} // namespace VELKARO
