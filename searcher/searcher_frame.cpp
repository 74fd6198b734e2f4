#include "searcher/searcher_frame.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "common_script/version_dialog.h"
#include "searcher/list_export.h"
#include "searcher/searcher_icon_list.h"
#include "vyl/vy_drag_drop.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"

#include <shellapi.h>

#include <algorithm>

namespace VELKARO {
namespace Searcher {

namespace Text = StringTable::Searcher::Main;

MainFrame::MainFrame()
    : menuBar_(BuildMenuBar(IsTestMode())), tree_(this), treePopup_(BuildTreePopupMenu()),
      outputDialog_(Text::SquirrelStandardOutputDialogTitle.GetString())
{
    ::OleInitialize(nullptr);
    dataObject_ = new ListDataObject();
    dropSource_ = new ListDropSource();
    dropTarget_ = new ListDropTarget(list_, dragImage_);
}

MainFrame::~MainFrame()
{
    // The task and the parse thread use the pool, the machine and the controls. A task may be
    // waiting for a control of this thread to answer, so the wait answers sent messages.
    if (taskThread_) {
        HANDLE thread = taskThread_->GetHandle();
        while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
            MSG message;
            ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    pool_.StopParseThread();
    pool_.SetEntryMadeCallback(nullptr);
    menuHandlerGuards_.clear();
    VyForm::ClearAccelerators();
    dataObject_->Release();
    dropSource_->Release();
    dropTarget_->Release();
    ::OleUninitialize();
}

bool MainFrame::Created()
{
    SetIcon(IconList::GetIcon(IconList::Program));
    SetSmallIcon(IconList::GetIcon(IconList::ProgramSmall));
    SetText(std::string("VELKARO Searcher") + " " + ProgramVersion);

    SetMenu(menuBar_.bar);
    toolBar_.CreateWith(CreateParameter(this, ToolBarId));
    WidenForToolBar();
    splitter_.CreateWith(CreateParameter(this));
    tree_.CreateWith(CreateParameter(&splitter_, TreeId));
    list_.CreateWith(CreateParameter(&splitter_, ListId));
    splitter_.SetFirstPane(&tree_);
    splitter_.SetSecondPane(&list_);
    splitter_.SetSplitterPosition(240);
    AddNotifyHandler(ToolBarId, toolBar_.MakeNotifyHandlerForToolTipByStringTable());
    statusBar_.CreateWith(CreateParameter(this));
    statusBar_.SetParts(1, {-1});
    RegisterWMSize([this](int type, int width, int height) { return LayoutChildren(type, width, height); }, false);

    tree_.Initialize();
    RegisterHandlers();
    tree_.Show();
    list_.Show();
    toolBar_.Show();
    splitter_.Show();
    // The folders come first, as the home folder is chosen there.
    KeepKeyboardFocus(tree_);

    outputDialog_.ShowDialog(*this);
    outputDialog_.SetText(Text::SquirrelStandardOutputDialogTitle.GetString());

    AcceleratorMap accelerators;
    accelerators.Register(AcceleratorKey(VK_DELETE), Command::HideEntries);
    SetAccelerators(*this, accelerators);

    sortGroup_ = -1;
    sortColumn_ = -1;
    SetSortStatus(Text::DefaultSortMethodName.GetString());
    InitializeSquirrelVM();
    return true;
}

// The size a window gets by default may cut off the tool bar's last buttons: the window is made
// as wide as they need, as far as the work area allows. A stored placement still replaces it.
void MainFrame::WidenForToolBar()
{
    RECT last{};
    toolBar_.GetButton(Command::ExecuteSearch).GetRectangle(&last);
    RECT window{};
    RECT client{};
    ::GetWindowRect(GetHandle(), &window);
    ::GetClientRect(GetHandle(), &client);
    // The tool bar spans the client area, less its client edge of two pixels a side.
    const int needed = last.right + 4 + (window.right - window.left) - (client.right - client.left);
    RECT work{};
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        return;
    }
    const int width = std::min<int>(needed, work.right - work.left);
    if (window.right - window.left >= width) {
        return;
    }
    const int left = std::max<int>(work.left, std::min<int>(window.left, work.right - width));
    SetPositionSize(left, window.top, width, window.bottom - window.top);
}

VyWindow::WMResult MainFrame::LayoutChildren(int type, int width, int height)
{
    toolBar_.SetPositionSize(0, 0, width, 28);
    splitter_.SetPositionSize(1, 28, width - 2, height - 48);
    statusBar_.SendMessage(WM_SIZE, type, MAKELPARAM(width, height));
    return WMResult::Handled(0);
}

void MainFrame::LoadSettings()
{
    settings_.Read(GetSettingsFilePath());
}

void MainFrame::SaveSettings()
{
    settings_.Write(GetSettingsFilePath());
}

void MainFrame::RestorePlacement()
{
    // The position is limited in the window's restored size: the placement first, then a layout.
    splitter_.SetRestoredPosition(LoadSplitterPosition());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (LoadSearcherPlacement(placement) && IsUsablePlacement(placement)) {
        SetWindowPlacement(placement);
    }
    splitter_.SendMessage(WM_SIZE, 0, 0);
}

void MainFrame::ApplyAutoDisplayCellsButton()
{
    toolBar_.GetButton(Command::AutoDisplayCells).SetChecked(settings_.AutoDisplayCells);
}

void MainFrame::SelectHomeFolder()
{
    SelectFolderInTree(settings_.HomeFolder);
}

void MainFrame::SelectFolderInTree(const std::string& path)
{
    VyTreeItem drives = tree_.GetDrivesItem();
    if (drives.IsInvalid()) {
        return;
    }
    drives.Expand();
    VyTreeItem current = drives.GetFirstChild();
    while (current.IsValid()) {
        const std::string itemPath = tree_.GetItemIDList(current)->GetPathOrThrow();
        if (itemPath == path) {
            current.Select();
            return;
        }
        const std::string prefix = VyPath::IsRoot(itemPath) ? itemPath : itemPath + "\\";
        if (VyString::StartsWith(path, prefix)) {
            current.Expand();
            current = current.GetFirstChild();
        } else {
            current = current.GetNextSibling();
        }
    }
}

void MainFrame::SetSortStatus(const std::string& text)
{
    statusBar_.SetText(0, Text::StatusBarSortMethodTitle.GetString() + text);
}

void MainFrame::RegisterHandlers()
{
    RegisterCommands();
    RegisterNotifications();
    VyDragDrop::RegisterTarget(list_, dropTarget_);
    dropTarget_->SetDropCallback([this] { DropIntoList(list_, *dataObject_, dragImage_); });
    RegisterWMClose(
        [this] {
            // A close posted while a modal window of this one runs (the wait for a task, whose
            // close goes on after it, a sheet, a box) would destroy it under its loop: refused.
            if (!IsEnabled()) {
                return WMResult::Handled(0);
            }
            // The task uses what closing frees; it ends first. A script of it that never returns
            // would hold the close for ever: the task's scripts end at their next line, those it
            // has yet to call before they begin.
            closing_ = true;
            if (IsTaskRunning() && vm_) {
                vm_->RequestStop(true);
            }
            WaitForTaskThread();
            WINDOWPLACEMENT placement{};
            placement.length = sizeof(placement);
            SaveSearcherPlacement(GetWindowPlacement(placement));
            SaveSplitterPosition(splitter_.GetSplitterPosition());
            return WMResult::NotHandled();
        },
        true);
}

void MainFrame::RegisterCommands()
{
    auto command = [this](int id, std::function<void(int code)> action) {
        AddCommandHandler(id, [action = std::move(action)](int code, HWND) {
            action(code);
            return WMResult::Handled(0);
        });
    };
    command(Command::Close, [this](int) { SendMessage(WM_CLOSE, 0, 0); });
    // The exports read only the list's texts, on this thread, between the task's changes to it:
    // during a task they show what the list holds at that moment.
    command(Command::ExportCsv, [this](int) { ExportCsvToFile(*this, list_); });
    command(Command::ExportTsv, [this](int) { CopyTsvToClipboard(*this, list_); });
    command(Command::Home, [this](int) {
        WaitForTaskThread();
        if (ConfirmSearchResultDestruction()) {
            SelectHomeFolder();
        }
    });
    command(Command::Settings, [this](int) {
        SettingsPropertySheet sheet(settings_);
        sheet.ShowDialog(*this);
        ApplyAutoDisplayCellsButton();
        SaveSettings();
    });
    command(Command::ReloadScripts, [this](int) {
        WaitForTaskThread();
        InitializeSquirrelVM();
        const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
        SquirrelErrorHandling([this, group] { DisplayColumn(group); });
    });
    command(Command::ShowOutput, [this](int) { outputDialog_.ShowOnTop(); });
    command(Command::DisplayFilter, [this](int code) {
        if (code == CBN_SELCHANGE) {
            RunDisplayTask(false);
        }
    });
    command(Command::AutoDisplayCells, [this](int) {
        settings_.AutoDisplayCells = toolBar_.GetButton(Command::AutoDisplayCells).IsChecked();
        SaveSettings();
    });
    command(Command::ColumnGroup, [this](int code) {
        if (code == CBN_SELCHANGE) {
            RunDisplayTask(true);
        }
    });
    command(Command::DisplayCells, [this](int) {
        WaitForTaskThread();
        const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
        RunTask([this, group] { DisplayCell(group); });
    });
    command(Command::SearchMethod, [](int) {});
    command(Command::ExecuteSearch, [this](int) { ExecuteSearch(); });
    command(Command::OpenDirectory, [this](int) { OpenDirectory(); });
    command(Command::HideEntries, [this](int) { HideEntries(); });
    for (int id : {Command::Test1, Command::Test2, Command::Test3}) {
        command(id, [](int) {});
    }
}

// The pool's entries shown again through the selected filter; a new column group sets its
// columns first.
void MainFrame::RunDisplayTask(bool setColumns)
{
    WaitForTaskThread();
    const int filter = SelectedIndexOf(toolBar_.GetDisplayFilterCombo());
    const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
    RunTask([this, filter, group, setColumns] {
        if (setColumns) {
            DisplayColumn(group);
        }
        DisplayEntriesFromEntryPool(filter);
        AutoDisplayCell(group);
    });
}

void MainFrame::RegisterNotifications()
{
    AddNotifyHandler(ToolBarId, [this](NMHDR* header) {
        if (header->code != static_cast<UINT>(TBN_DROPDOWN)) {
            return WMResult::NotHandled();
        }
        auto* notification = reinterpret_cast<NMTOOLBARA*>(header);
        RECT place{};
        toolBar_.GetButton(notification->iItem).GetRectangle(&place);
        const POINT corner = toolBar_.ClientToScreen(POINT{place.left, place.bottom});
        if (notification->iItem == Command::Export) {
            // The button's tool tip would stay over the menu's first item: it goes, and none
            // comes up while the menu is open.
            const HWND tip = reinterpret_cast<HWND>(toolBar_.SendMessage(TB_GETTOOLTIPS, 0, 0));
            if (tip) {
                ::SendMessageA(tip, TTM_POP, 0, 0);
                ::SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
            }
            try {
                menuBar_.exportMenu.ShowPopup(*this, corner.x, corner.y);
            } catch (...) {
                if (tip) {
                    ::SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
                }
                throw;
            }
            if (tip) {
                ::SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
            }
        }
        return WMResult::Handled(0);
    });
    AddNotifyHandler(TreeId, [this](NMHDR* header) {
        switch (header->code) {
        case TVN_ITEMEXPANDINGA: {
            VyTreeItem item(&tree_, reinterpret_cast<NMTREEVIEWA*>(header)->itemNew.hItem);
            if (!item.IsExpandedOnce()) {
                tree_.StopRedraw([this, item] { tree_.AddChildren(item); });
            }
            return WMResult::Handled(0);
        }
        case TVN_SELCHANGEDA: {
            // Keys queued for the tree change the selection again inside the waits below.
            const unsigned change = ++selectionChanges_;
            WaitForTaskThread();
            if (change != selectionChanges_ || !ConfirmSearchResultDestruction()) {
                return WMResult::Handled(0);
            }
            // The question's box runs them as well.
            if (change != selectionChanges_) {
                return WMResult::Handled(0);
            }
            const int filter = SelectedIndexOf(toolBar_.GetDisplayFilterCombo());
            const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
            const VyTreeItem item = tree_.GetSelected();
            RunTask([this, item, filter, group] { GetEntriesOfDirectoryToEntryPool(item, filter, group); });
            return WMResult::Handled(0);
        }
        case NM_RCLICK:
            ShowTreePopup();
            return WMResult::Handled(0);
        default:
            return WMResult::NotHandled();
        }
    });
    AddNotifyHandler(ListId, [this](NMHDR* header) {
        switch (header->code) {
        case LVN_BEGINDRAG:
            BeginDragOfEntries(reinterpret_cast<NMLISTVIEW*>(header));
            return WMResult::Handled(0);
        case LVN_COLUMNCLICK: {
            // Sorting calls the scripts: never while a task uses them.
            WaitForTaskThread();
            const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
            SortEntries(group, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            return WMResult::Handled(0);
        }
        case NM_RCLICK:
            ShowListPopup();
            return WMResult::Handled(0);
        case LVN_ITEMACTIVATE:
            return WMResult::Handled(0);
        default:
            return WMResult::NotHandled();
        }
    });
    RegisterSingleHandler(
        WindowThreadWorkMessage,
        [](WPARAM, LPARAM lParam) {
            auto* call = reinterpret_cast<WindowThreadWork*>(lParam);
            try {
                (*call->work)();
            } catch (...) {
                call->failure = std::current_exception();
            }
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        RebuildScriptsMessage,
        [this](WPARAM, LPARAM) {
            RebuildBrokenScripts();
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        TaskFailedMessage,
        [this](WPARAM, LPARAM) {
            ReportTaskFailure();
            return WMResult::Handled(0);
        },
        false);
}

void MainFrame::ShowTreePopup()
{
    const POINT cursor = GetCursorPosition();
    const RECT place = tree_.GetRectangle();
    VyTreeItem hit = tree_.HitTest(cursor.x - place.left, cursor.y - place.top);
    if (hit.IsValid()) {
        hit.Select();
    }
    if (tree_.GetSelected().IsValid()) {
        treePopup_.ShowPopup(*this, cursor.x, cursor.y);
    }
}

void MainFrame::ShowListPopup()
{
    // The pop-up's commands use the entries, which a running task may be replacing.
    WaitForTaskThread();
    const POINT cursor = GetCursorPosition();
    const RECT place = list_.GetRectangle();
    VyListViewItem hit = list_.HitTest(cursor.x - place.left, cursor.y - place.top - 2);
    if (hit.IsValid()) {
        hit.SetSelected(true);
    }
    VyListViewItem first = list_.GetNextSelected(-1);
    if (first.IsValid()) {
        entryPopup_.SetTargetItem(first.GetIndex());
        entryPopup_.GetMenu().ShowPopup(*this, cursor.x, cursor.y);
    }
}

void MainFrame::OpenDirectory()
{
    VyTreeItem item = tree_.GetSelected();
    if (item.IsInvalid() || item == tree_.GetDrivesItem()) {
        return;
    }
    const std::string path = tree_.GetItemIDList(item)->GetPath();
    if (!path.empty()) {
        ::ShellExecuteA(GetHandle(), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void MainFrame::HideEntries()
{
    WaitForTaskThread();
    const std::vector<int> selected = list_.GetSelectedIndices();
    int focused = -1;
    for (auto index = selected.rbegin(); index != selected.rend(); ++index) {
        VyListViewItem item = list_.GetItem(*index);
        if (item.IsFocused()) {
            focused = *index;
        }
        item.Delete();
    }
    const int count = list_.GetItemCount();
    if (focused >= 0 && count > 0) {
        VyListViewItem next = list_.GetItem(std::min(count - 1, focused));
        next.SetFocused(true);
        next.SetSelected(true);
    }
}

void MainFrame::BeginDragOfEntries(NMLISTVIEW* notification)
{
    // A drag hands out entries that a running task may be releasing.
    if (IsTaskRunning()) {
        return;
    }
    BeginListDrag(list_, *notification, *dataObject_, *dropSource_, dragImage_, FilePathOfEntry);
}

} // namespace Searcher
} // namespace VELKARO
