// The converter's main window: menus, tool bar, the entry list, the status bar with the sort
// method, the list's pop-up menu and the hidden script output window. It owns the entries, the
// common parameter set and the main script VM, and saves its placement, the automatic-display
// switch and the common parameter set when it closes.
#pragma once

#include "common_script/output_dialog.h"
#include "core/convert_parameter.h"
#include "mainstay/entry_list_drop_target.h"
#include "mainstay/main_list.h"
#include "dialogs/main_squirrel_vm.h"
#include "vyl/vy_control.h"
#include "vyl/vy_form.h"
#include "vyl/vy_item_controls.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_menu.h"
#include "vyl/vy_tool_bar.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VySquirrel {
class Exception;
}

namespace VELKARO {
namespace Mainstay {

class MultipleConvertDialog;

// The commands of the main window's menus, tool bar, pop-up and keys.
namespace Command {
enum : int {
    FileClose = 2000,
    AutoDisplayCells = 2001,
    ColumnGroupCombo = 2002,
    DisplayCells = 2003,
    Reload = 2004,
    EditCommonParameter = 2005,
    AddEntry = 2006,
    DeleteEntry = 2007,
    DeleteAllEntries = 2008,
    ShowPropertyOfEntry = 2009,
    EditIndividualParameter = 2010,
    ConvertOne = 2011,
    ConvertAll = 2012,
    Settings = 2013,
    ScriptTools = 2014,
    ReloadScripts = 2015,
    ShowOutput = 2016,
    BmsonToBms = 2017,
    StartSearcher = 2018,
    Version = 2019,
    Test1 = 2020,
    Test2 = 2021,
    Test3 = 2022,
};
} // namespace Command

// Removes the menu-command handlers of one menu from its panel when it goes, so that a menu
// made later under the same handle never reaches a handler of the menu that was destroyed.
class MenuCommandRegistration {
public:
    MenuCommandRegistration(VyPanel& panel, HMENU menu) : panel_(&panel), menu_(menu) {}
    ~MenuCommandRegistration();
    MenuCommandRegistration(const MenuCommandRegistration&) = delete;
    MenuCommandRegistration& operator=(const MenuCommandRegistration&) = delete;
    HMENU GetMenu() const { return menu_; }

private:
    VyPanel* panel_;
    HMENU menu_;
};
using MenuCommandRegistrations = std::vector<std::unique_ptr<MenuCommandRegistration>>;

// The menu bar with its pop-ups; the column-group sub-menu reports choices by position.
class MainMenu {
public:
    MainMenu();
    const VyMenu& GetBar() const { return bar_; }
    const VyMenu& GetColumnGroupMenu() const { return columnGroup_; }
    VyMenuItem GetAutoDisplayItem() const { return view_.GetItem(0); }
    int GetPopupCount() const { return bar_.GetItemCount(); }

private:
    VyMenu bar_;
    VyMenu view_;
    VyMenu columnGroup_;
};

class MainToolBar : public VyToolBar {
public:
    static constexpr int ControlId = 3001;
    static constexpr int LabelSeparatorId = 4000;

    DWORD GetStyle() const override { return WS_TABSTOP | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT | TBSTYLE_LIST; }
    bool CreatedInternal() override;

    VyComboBox& GetColumnGroupCombo() { return combo_; }

private:
    RECT PlaceOnSeparator(int separatorId, int width);

    VyWindowOverwriteStyle<VyLabel, SS_CENTER | SS_CENTERIMAGE> label_;
    VyWindowOverwriteStyle<VyComboBox, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_DISABLENOSCROLL> combo_;
};

// The pop-up of a list row; the entry-processor sub-menu sits at position 7 together with the
// handler registrations of its menus, which go when it is replaced.
class ListPopupMenu {
public:
    static constexpr int ProcessorMenuPosition = 7;

    ListPopupMenu();
    const VyMenu& GetMenu() const { return menu_; }
    VyMenu GetProcessorMenu() const { return menu_.GetSubMenu(ProcessorMenuPosition); }
    void SetProcessorMenu(const VyMenu& subMenu, MenuCommandRegistrations registrations);
    int GetRow() const { return row_; }
    void SetRow(int row) { row_ = row; }

private:
    VyMenu menu_;
    MenuCommandRegistrations registrations_;
    int row_ = -1;
};

class MainFrame : public VyForm {
public:
    using ScriptFunction = std::function<void()>;
    // The message that hands the paths of an OLE drop to the window's own thread.
    static constexpr UINT DroppedPathsMessage = WM_APP + 1;
    // Posted once a script run took the main script VM down: the VM is built anew, as a reload
    // builds it, after the command that ran the script is over.
    static constexpr UINT RebuildScriptsMessage = WM_APP + 2;

    MainFrame();
    ~MainFrame() override;

    DWORD GetStyle() const override { return WS_OVERLAPPEDWINDOW; }
    DWORD GetExtendedStyle() const override { return 0; }
    bool Created() override;

    void LoadLanguageSetting();
    void RestorePlacement();
    void SetSortMethodText(const std::string& text);

    // The folder of the script files; the executable's unless tests point it elsewhere.
    static std::string GetScriptDirectory();
    static void SetScriptDirectory(const std::string& folder);

    // Script host.
    bool SquirrelErrorHandling(const ScriptFunction& function);
    bool InitializeSquirrelVM();
    void SetEntryProcessorMenu();
    void RunScriptTool();

    // Entry list.
    void AddEntry(const std::string& path);
    void AddEntries(const std::vector<std::string>& paths);
    bool DisplayCellIfAutoDisplayCells();
    void DisplayCell();
    void DisplayColumn();
    void ParseEachBmsOfEntry();
    void DisplayEntriesFromEntryPool();
    void SelectColumnGroup(int group);
    void SortEntries(int group, int column);
    void DeleteEntry(int row);

    // Commands.
    void AddEntriesFromFileDialog();
    void DeleteSelectedEntry();
    void DeleteAllEntries();
    void EditCommonParameter();
    void EditIndividualParameter();
    void ShowPropertyOfEntry();
    void ConvertEntry();
    void ConvertAllEntries();
    void ShowSettings();
    void ConvertBmsonToBms();
    void StartSearcher();

    const Core::ConvertParameter& GetCommonParameter() const { return commonParameter_; }
    Core::ConvertParameter& GetCommonParameter() { return commonParameter_; }
    const std::vector<std::shared_ptr<Entry>>& GetEntries() const { return entries_; }
    MainList& GetList() { return list_; }
    MainToolBar& GetToolBar() { return toolBar_; }
    VyStatusBar& GetStatusBar() { return statusBar_; }
    const MainMenu& GetMainMenu() const { return mainMenu_; }
    ListPopupMenu& GetListPopup() { return listPopup_; }
    OutputDialog& GetOutputDialog() { return outputDialog_; }
    SquirrelVM* GetSquirrelVM() { return squirrelVM_ ? squirrelVM_.get() : nullptr; }
    bool IsAutoDisplayCells() const { return mainMenu_.GetAutoDisplayItem().IsChecked(); }
    const std::string& GetLanguage() const { return language_; }
    bool IsRowDragging() const { return rowDrag_.IsShowing(); }
    // The entry of the first selected row, or null.
    Entry* GetSelectedEntry();

private:
    void CreateControls();
    void Layout(int width, int height);
    void RegisterHandlers();
    void RegisterCommand(int id, std::function<void()> command);
    void SetAutoDisplayCells(bool on);
    void ReleaseScriptObjects();
    void GoOnWithoutScripts();
    void RebuildScriptsWhenBroken();
    void RebuildColumnGroups();
    void RebuildEntryScriptObjects();
    void SetEmptyProcessorMenu();
    static std::string MakeScriptErrorText(const VySquirrel::Exception& exception);
    void ShowScriptError(const std::string& text);
    std::string GetStringForFirstColumnCellFromEntry(Entry* entry);
    int ShownColumnGroup();
    WMResult StoreSettingsOnClose();

    WMResult OnListNotify(NMHDR* header);
    void BeginRowDrag(const NMLISTVIEW& view);
    WMResult OnRowDragMove(int x, int y);
    WMResult OnRowDragDrop();
    void CancelRowDrag();
    void OpenListPopup();
    WMResult OnDropFiles(HDROP drop);
    void OnDroppedPaths(std::vector<std::string> paths);

    std::unique_ptr<SquirrelVM> squirrelVM_;
    // The machine's loading (or reloading) is under way: a run it takes down is not rebuilt.
    bool loadingScripts_ = false;
    bool rebuildPosted_ = false;
    // Calls through SquirrelErrorHandling under way, the outermost included.
    int scriptCalls_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
    Core::ConvertParameter commonParameter_;
    VySubMenuCommandMaker processorMenuMaker_;
    std::pair<int, int> lastSortKey_{-1, -1};
    std::unique_ptr<MultipleConvertDialog> batchDialog_;
    std::string language_;
    MainMenu mainMenu_;
    MainToolBar toolBar_;
    MainList list_;
    VyStatusBar statusBar_;
    ListPopupMenu listPopup_;
    OutputDialog outputDialog_;
    VyListViewDragImage rowDrag_;
    std::unique_ptr<EntryListDropTarget> dropTarget_;
    std::vector<std::vector<std::string>> droppedPaths_;
};

} // namespace Mainstay
} // namespace VELKARO
