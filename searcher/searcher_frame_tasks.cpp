// The searcher's tasks: listing a folder, searching below it, filtering, filling the cells and
// sorting. Tasks run on the task thread when asynchronous display is on.
#include "searcher/searcher_frame.h"

#include "common/exception.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_exception.h"

#include <cstdio>

namespace VELKARO {
namespace Searcher {

namespace Text = StringTable::Searcher::Main;

namespace {

constexpr const char* SourceName = "searcher\\searcher_frame";

// A folder as the file system knows it, so that the links that lead to one folder name it once.
std::string FolderIdentity(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        const BOOL known = ::GetFileInformationByHandle(file, &information);
        ::CloseHandle(file);
        if (known) {
            char identity[40];
            std::snprintf(identity, sizeof(identity), "%08lx:%08lx%08lx",
                          static_cast<unsigned long>(information.dwVolumeSerialNumber),
                          static_cast<unsigned long>(information.nFileIndexHigh),
                          static_cast<unsigned long>(information.nFileIndexLow));
            return identity;
        }
    }
    char full[MAX_PATH * 2] = {};
    const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    std::string text = length > 0 && length < sizeof(full) ? std::string(full, length) : path;
    ::CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return "path:" + text;
}

} // namespace

// The wait's own message loop delivers what is queued for the window meanwhile, such as keys for
// the tree, whose handlers may start the next task before this wait ends: it waits for that one
// too. The dialog's thread object stays alive while the dialog watches it, whatever starts meanwhile.
void MainFrame::WaitForTaskThread()
{
    while (IsTaskRunning()) {
        const std::shared_ptr<VyFunctionThread> running = taskThread_;
        EntryPool::WaitThreadDialog dialog(*running);
        dialog.ShowDialog(*this);
    }
}

bool MainFrame::IsTaskRunning() const
{
    return taskThread_ && !taskThread_->IsFinished();
}

void MainFrame::RunTask(std::function<void()> task)
{
    if (!settings_.AsynchronousDisplay) {
        task();
        return;
    }
    // A caller's question box runs messages as the wait does: a task may have started since.
    WaitForTaskThread();
    if (IsTaskRunning()) {
        throw InternalException(SourceName, 642);
    }
    taskThread_ = std::make_shared<VyFunctionThread>([this, task = std::move(task)] { RunTaskOnThread(task); });
    taskThread_->Start();
}

// Nothing may leave a thread function: a failure stops the parse thread that a search started
// and goes to the GUI thread to be reported there.
void MainFrame::RunTaskOnThread(const std::function<void()>& task)
{
    ShellScope shell;
    try {
        task();
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        try {
            pool_.StopParseThread();
        } catch (...) {
        }
        taskFailureLock_.Execute([&] { taskFailure_ = failure; });
        // The window may be gone already: then nobody is told.
        ::PostMessageA(GetHandle(), TaskFailedMessage, 0, 0);
    }
}

void MainFrame::ReportTaskFailure()
{
    std::exception_ptr failure;
    taskFailureLock_.Execute([&] { std::swap(failure, taskFailure_); });
    if (!failure) {
        return;
    }
    std::string text;
    try {
        std::rethrow_exception(failure);
    } catch (const VySquirrel::StoppedException&) {
        return;
    } catch (const VySquirrel::Exception& e) {
        ReportScriptError(e.GetMessage());
        RebuildScriptsWhenBroken();
        return;
    } catch (const Exception& e) {
        WriteErrorLog(e);
        text = e.GetMessage();
    } catch (const VyException& e) {
        WriteErrorLog(e);
        text = e.Dump();
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = StringTable::Message::UnexpectedError.GetString();
    }
    VyMessageBox box(MB_OK, text, StringTable::Message::UnexpectedErrorCaption.GetString(), MB_ICONERROR);
    box.ShowFor(*this);
}

bool MainFrame::ConfirmSearchResultDestruction()
{
    if (!searchResult_) {
        return true;
    }
    VyMessageBox box(MB_YESNO, Text::MBSearchResultDestructionConfirmMessage.GetString(),
                     Text::MBSearchResultDestructionConfirmCaption.GetString(), MB_ICONQUESTION);
    if (box.ShowFor(*this) == IDNO) {
        return false;
    }
    searchResult_ = false;
    return true;
}

void MainFrame::GetEntriesOfDirectoryToEntryPool(VyTreeItem item, int filter, int group)
{
    // The rows point into the pool: they go first.
    list_.DeleteAllItems();
    pool_.ClearEntries();
    ItemIDList* folder = tree_.GetItemIDList(item);
    if (folder && folder->IsFileSystem()) {
        // Each new entry meets the scripts' Entry constructor.
        SquirrelErrorHandling([&] {
            for (const ItemIDList::SharedPtr& child : folder->GetChildNonFolders(this)) {
                pool_.AddFileEntry(child);
            }
        });
    }
    DisplayEntriesFromEntryPool(filter);
    AutoDisplayCell(group);
}

void MainFrame::GetEntriesOfSearchMethodToEntryPoolAndDisplayEntries(VyTreeItem item, int method, int filter,
                                                                      int group)
{
    pool_.StartParseThread();
    list_.DeleteAllItems();
    pool_.ClearEntries();
    ItemIDList* folder = tree_.GetItemIDList(item);
    if (folder && folder->IsFileSystem()) {
        const bool completed = SquirrelErrorHandling([&] {
            ItemIDList::SharedPtr root = tree_.GetSharedItemIDList(folder);
            displayCounter_ = 0;
            std::set<std::string> visited;
            SearchDirectory(root, method, filter, 0, visited);
        });
        if (completed) {
            searchResult_ = true;
        }
    }
    pool_.StopParseThread();
    AutoDisplayCell(group);
}

void MainFrame::SearchDirectory(const ItemIDList::SharedPtr& folder, int method, int filter, int depth,
                                std::set<std::string>& visited)
{
    const std::string path = folder->GetPath();
    if (depth > MaxSearchDepth || (!path.empty() && !visited.insert(FolderIdentity(path)).second)) {
        return;
    }
    if (!path.empty() && VyPath::IsDirectory(path)) {
        std::vector<std::shared_ptr<FileEntry>> candidates;
        for (const ItemIDList::SharedPtr& child : folder->GetChildNonFolders(this)) {
            std::shared_ptr<FileEntry> entry = pool_.MakeFileEntry(child);
            if (vm_->CallSearchMethodSearch(method, entry.get())) {
                candidates.push_back(entry);
            }
        }
        std::shared_ptr<DirectoryEntry> directory = pool_.MakeDirectoryEntry(folder);
        std::vector<Entry*> candidateList;
        for (const auto& candidate : candidates) {
            candidateList.push_back(candidate.get());
        }
        vm_->CallSearchMethodByEachDirectory(method, directory, candidateList);
        // The folders that the script listed come first, whatever the filter.
        while (displayCounter_ < pool_.GetEntryCount()) {
            Entry* entry = pool_.GetEntry(displayCounter_).get();
            if (entry->IsDirectory() || vm_->CallDisplayFilter(filter, entry)) {
                list_.AddEntry(entry);
            }
            ++displayCounter_;
        }
        for (const auto& candidate : candidates) {
            if (!candidate->IsSearchHit()) {
                continue;
            }
            pool_.AddEntry(candidate);
            if (vm_->CallDisplayFilter(filter, candidate.get())) {
                list_.AddEntry(candidate.get());
            }
            ++displayCounter_;
        }
        list_.AdjustFirstColumnWidth();
    }
    for (const ItemIDList::SharedPtr& child : folder->GetChildFolders(this)) {
        SearchDirectory(child, method, filter, depth + 1, visited);
    }
}

// Runs the work on the window's thread. From the task thread one message carries a whole batch
// of list calls, where each call would be a message of its own and two thread switches.
void MainFrame::OnWindowThread(const std::function<void()>& work)
{
    if (::GetWindowThreadProcessId(GetHandle(), nullptr) == ::GetCurrentThreadId()) {
        work();
        return;
    }
    WindowThreadWork call{&work, nullptr};
    SendMessage(WindowThreadWorkMessage, 0, reinterpret_cast<LPARAM>(&call));
    if (call.failure) {
        std::rethrow_exception(call.failure);
    }
}

void MainFrame::DisplayEntriesFromEntryPool(int filter)
{
    list_.DeleteAllItems();
    // The rows go in a batch at a time with the list's redrawing stopped, and each batch is
    // drawn before the filter goes on, so that a long listing shows its progress.
    std::vector<Entry*> accepted;
    auto show = [&] {
        if (accepted.empty()) {
            return;
        }
        OnWindowThread([&] {
            list_.StopRedraw([&] {
                for (Entry* entry : accepted) {
                    list_.AddEntry(entry);
                }
            });
        });
        accepted.clear();
    };
    SquirrelErrorHandling([&] {
        try {
            // A filter may add entries to the pool: the walk goes over what was there.
            for (const std::shared_ptr<Entry>& entry : pool_.GetEntries()) {
                if (entry->IsDirectory() || vm_->CallDisplayFilter(filter, entry.get())) {
                    accepted.push_back(entry.get());
                    if (accepted.size() == RowBatch) {
                        show();
                    }
                }
            }
        } catch (...) {
            // The rows accepted before a failure are listed before it is reported.
            show();
            throw;
        }
        show();
    });
    list_.AdjustFirstColumnWidth();
}

void MainFrame::DisplayColumn(int group)
{
    SquirrelErrorHandling([&] { list_.SetColumns(vm_->GetColumnNamesFromColumnGroupIndex(group)); });
}

// The scripts are asked row by row and column by column; the rows are read from the list and
// their cells written a batch at a time.
void MainFrame::DisplayCell(int group)
{
    SquirrelErrorHandling([&] {
        for (int first = 0;;) {
            std::vector<Entry*> entries;
            int columns = 0;
            OnWindowThread([&] {
                const int count = list_.GetItemCount();
                columns = list_.GetColumnCount();
                for (int index = first; index < count && index < first + CellBatch; ++index) {
                    entries.push_back(list_.GetEntry(index));
                }
            });
            if (entries.empty()) {
                return;
            }
            std::vector<std::vector<std::string>> cells;
            auto write = [&] {
                OnWindowThread([&] {
                    for (size_t row = 0; row < cells.size(); ++row) {
                        VyListViewItem item = list_.GetItem(first + static_cast<int>(row));
                        for (size_t column = 0; column < cells[row].size(); ++column) {
                            item.SetSubItemText(static_cast<int>(column) + 1, cells[row][column]);
                        }
                    }
                });
            };
            try {
                for (Entry* entry : entries) {
                    cells.emplace_back();
                    if (entry->IsDirectory()) {
                        cells.back().assign(columns > 0 ? columns - 1 : 0, "--------");
                        continue;
                    }
                    vm_->CallParseAsBmsDataOnce(entry);
                    for (int column = 1; column < columns; ++column) {
                        cells.back().push_back(vm_->CallColumnDisplayCell(group, column, entry));
                    }
                }
            } catch (...) {
                // The cells filled before a failure are shown as they were.
                write();
                throw;
            }
            write();
            first += static_cast<int>(entries.size());
        }
    });
}

void MainFrame::AutoDisplayCell(int group)
{
    if (toolBar_.GetButton(Command::AutoDisplayCells).IsChecked()) {
        DisplayCell(group);
    }
}

void MainFrame::ExecuteSearch()
{
    VyTreeItem item = tree_.GetSelected();
    ItemIDList* folder = tree_.GetItemIDList(item);
    const std::string path = folder ? folder->GetPath() : std::string();
    if (path.empty()) {
        VyMessageBox box(MB_OK, Text::MBExecuteSearchImpossibleDirectoryMessage.GetString(),
                         Text::MBExecuteSearchImpossibleDirectoryCaption.GetString(), MB_ICONERROR);
        box.ShowFor(*this);
        return;
    }
    WaitForTaskThread();
    MainToolBar::ComboBox& methods = toolBar_.GetSearchMethodCombo();
    const int method = methods.GetSelectedIndex();
    const std::string name = method < 0 ? std::string() : methods.GetText(method);
    // The text is a format from the language library; the path and the name are only data.
    const std::string text = Utility::Format(Text::MBExecuteSearchExecuteConfirmMessage.GetString(), path, name);
    VyMessageBox confirmation(MB_YESNO, text, Text::MBExecuteSearchExecuteConfirmCaption.GetString(),
                              MB_ICONQUESTION);
    if (confirmation.ShowFor(*this) != IDYES) {
        return;
    }
    const int filter = SelectedIndexOf(toolBar_.GetDisplayFilterCombo());
    const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
    RunTask([this, item, method, filter, group] {
        GetEntriesOfSearchMethodToEntryPoolAndDisplayEntries(item, method, filter, group);
    });
}

void MainFrame::SortEntries(int group, int column)
{
    bool descending = false;
    std::string suffix;
    if (sortGroup_ == group && sortColumn_ == column) {
        sortGroup_ = -1;
        sortColumn_ = -1;
        descending = true;
        suffix = Text::StatusBarSortMethodDescending.GetString();
    } else {
        sortGroup_ = group;
        sortColumn_ = column;
    }
    SetSortStatus(list_.GetColumn(column).GetText() + suffix);
    const int sign = descending ? -1 : 1;
    sortFailed_ = false;
    list_.SortItems([this, group, column, sign](LPARAM a, LPARAM b) {
        return sign * CompareForSort(reinterpret_cast<Entry*>(a), reinterpret_cast<Entry*>(b), group, column);
    });
}

// -1, 0 or 1. After a script error the rest of the sort asks the script no more, so that one
// faulty comparison is reported once, not once per pair.
int MainFrame::CompareForSort(Entry* a, Entry* b, int group, int column)
{
    auto order = [](int x, int y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (column == 0) {
        return order(a->GetIndex(), b->GetIndex());
    }
    if (a->IsDirectory() != b->IsDirectory()) {
        return a->IsDirectory() ? 1 : -1;
    }
    if (a->IsDirectory()) {
        return order(b->GetIndex(), a->GetIndex());
    }
    if (sortFailed_) {
        return 0;
    }
    int32_t result = 0;
    if (!SquirrelErrorHandling([&] { result = vm_->CallColumnCompare(group, column, a, b); })) {
        sortFailed_ = true;
        return 0;
    }
    return order(result, 0);
}

} // namespace Searcher
} // namespace VELKARO
