// The searcher's main window: the folder tree beside the entry list, the menus, the tool bar and
// the status bar; the tasks that list, search and fill the list, on a thread of their own when
// asynchronous display is on; and the script machine that the tasks call.
#pragma once

#include "common_script/output_dialog.h"
#include "searcher/drag_drop.h"
#include "searcher/searcher_control.h"
#include "searcher/searcher_entry.h"
#include "searcher/searcher_settings.h"
#include "searcher/searcher_squirrel_vm.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_form.h"
#include "vyl/vy_menu.h"
#include "vyl/vy_splitter_panel.h"
#include "vyl/vy_thread.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VELKARO {
namespace Searcher {

class MainFrame : public VyForm {
public:
    static constexpr int ToolBarId = 3000;
    static constexpr int TreeId = 3001;
    static constexpr int ListId = 3002;
    // Deeper folders are not searched: links may make a folder tree endless.
    static constexpr int MaxSearchDepth = 64;

    MainFrame();
    // Waits for a running task and stops the parse thread before anything they use goes.
    ~MainFrame() override;

    DWORD GetStyle() const override { return WS_OVERLAPPEDWINDOW; }
    DWORD GetExtendedStyle() const override { return 0; }
    bool Created() override;

    // The folder whose scripts the machine runs: the executable's, unless a test points it
    // elsewhere (an empty path restores it).
    static void SetScriptFolder(const std::string& folder);
    static std::string GetScriptFolder();

    void LoadSettings();
    void SaveSettings();
    void RestorePlacement();
    void ApplyAutoDisplayCellsButton();
    void SelectHomeFolder();
    // Selects the tree item whose path is exactly this one, expanding its ancestors; nothing
    // when there is none.
    void SelectFolderInTree(const std::string& path);
    void SetSortStatus(const std::string& text);

    // Tasks.
    void WaitForTaskThread();
    bool IsTaskRunning() const;
    void RunTask(std::function<void()> task);
    bool ConfirmSearchResultDestruction();
    void GetEntriesOfDirectoryToEntryPool(VyTreeItem item, int filter, int group);
    void GetEntriesOfSearchMethodToEntryPoolAndDisplayEntries(VyTreeItem item, int method, int filter, int group);
    void DisplayEntriesFromEntryPool(int filter);
    void DisplayColumn(int group);
    void DisplayCell(int group);
    void AutoDisplayCell(int group);
    void SortEntries(int group, int column);
    void ExecuteSearch();
    void HideEntries();
    void OpenDirectory();

    // Script binding.
    bool InitializeSquirrelVM();
    // True when the function returned; false after a script error, which is reported here.
    bool SquirrelErrorHandling(const std::function<void()>& function);
    void SetEntryProcessorMenu();
    void ExecuteEntryProcessor(VyMenuItem item);

    // The list's drag of the selected entries, out of the window or onto another row.
    void BeginDragOfEntries(NMLISTVIEW* notification);
    ListDataObject& GetDataObject() { return *dataObject_; }

    SearcherSettings& GetSettings() { return settings_; }
    EntryPool& GetEntryPool() { return pool_; }
    SquirrelVM* GetSquirrelVM() { return vm_ ? &*vm_ : nullptr; }
    MainToolBar& GetToolBar() { return toolBar_; }
    MainTree& GetTree() { return tree_; }
    MainList& GetList() { return list_; }
    VyStatusBar& GetStatusBar() { return statusBar_; }
    VyVirticalSplitterPanel& GetSplitter() { return splitter_; }
    OutputDialog& GetOutputDialog() { return outputDialog_; }
    const MenuBar& GetMenuBar() const { return menuBar_; }
    const VyMenu& GetTreePopupMenu() const { return treePopup_; }
    EntryPopupMenu& GetEntryPopupMenu() { return entryPopup_; }
    bool IsShowingSearchResult() const { return searchResult_; }
    std::pair<int, int> GetSortState() const { return {sortGroup_, sortColumn_}; }

private:
    class MenuHandlerGuard;
    // Posted by a task that failed on the task thread.
    static constexpr UINT TaskFailedMessage = WM_APP + 1;
    // Sent by a task with work for the window's thread (a WindowThreadWork).
    static constexpr UINT WindowThreadWorkMessage = WM_APP + 2;
    // Posted, from either thread, once a script run took the machine down: the machine is built
    // anew, as a reload builds it, once the task or command that ran the script is over.
    static constexpr UINT RebuildScriptsMessage = WM_APP + 3;
    // Rows added to the list, and rows whose cells are filled, per message to the window.
    static constexpr size_t RowBatch = 256;
    static constexpr int CellBatch = 64;
    struct WindowThreadWork {
        const std::function<void()>* work;
        std::exception_ptr failure;
    };

    void RegisterHandlers();
    void RegisterCommands();
    void RegisterNotifications();
    void RunDisplayTask(bool setColumns);
    VyWindow::WMResult LayoutChildren(int type, int width, int height);
    void WidenForToolBar();
    bool LoadSquirrelScripts();
    void ReportScriptError(const std::string& message);
    void RebuildScriptsWhenBroken();
    void RebuildBrokenScripts();
    // Detaches the pool and the menus from the machine before it goes.
    void UnbindSquirrelVM();
    void PutEmptyEntryProcessorMenu();
    void SearchDirectory(const ItemIDList::SharedPtr& folder, int method, int filter, int depth,
                         std::set<std::string>& visited);
    void RunTaskOnThread(const std::function<void()>& task);
    void OnWindowThread(const std::function<void()>& work);
    void ReportTaskFailure();
    int SelectedIndexOf(const VyComboBox& combo) const { return combo.GetSelectedIndex(); }
    int CompareForSort(Entry* a, Entry* b, int group, int column);
    void ShowListPopup();
    void ShowTreePopup();

    std::optional<SquirrelVM> vm_;
    EntryPool pool_;
    // Shared with the wait dialogs that watch it.
    std::shared_ptr<VyFunctionThread> taskThread_;
    VySubMenuCommandMaker processorMaker_;
    std::vector<std::shared_ptr<MenuHandlerGuard>> menuHandlerGuards_;
    int sortGroup_ = -1;
    int sortColumn_ = -1;
    SearcherSettings settings_;
    bool searchResult_ = false;
    // Counts the tree's selection changes: a handler that finds a later one after its waits
    // leaves the listing to that one's handler.
    unsigned selectionChanges_ = 0;
    MenuBar menuBar_;
    MainToolBar toolBar_;
    MainSplitter splitter_;
    MainTree tree_;
    MainList list_;
    VyStatusBar statusBar_;
    VyMenu treePopup_;
    EntryPopupMenu entryPopup_;
    OutputDialog outputDialog_;
    // The list's drag and drop: the image of the dragged row, and one reference to each object.
    VyListViewDragImage dragImage_;
    ListDataObject* dataObject_ = nullptr;
    ListDropSource* dropSource_ = nullptr;
    ListDropTarget* dropTarget_ = nullptr;
    // The next items of the list that a search shows: entries before it are on the list.
    size_t displayCounter_ = 0;
    // What a task on the task thread left behind, reported on the GUI thread.
    VyCriticalSection taskFailureLock_;
    std::exception_ptr taskFailure_;
    bool sortFailed_ = false;
    // The machine's loading is under way: a run it takes down is not rebuilt. The window's
    // thread only.
    bool loadingScripts_ = false;
    // Calls through SquirrelErrorHandling under way on the window's thread, the outermost included.
    int windowScriptCalls_ = 0;
    std::atomic<bool> rebuildPosted_{false};
    // Set once the window closes: its scripts are stopped, not rebuilt.
    bool closing_ = false;
};

// The program from start to exit: the exit code of the message loop, or 3 when the language
// library cannot be loaded, 2 after another in-house exception, 1 after anything else.
int RunSearcher();

} // namespace Searcher
} // namespace VELKARO
