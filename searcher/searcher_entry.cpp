/*
 * Holds the searcher's entries and the pool that owns them. An Entry ties a shell item to a script
 * instance and unbinds that instance when the entry is destroyed. A FileEntry parses its chart
 * under its own lock. The pool builds entries and passes each to the entry-made callback, then
 * appends it with its position as index. While the parse thread runs, each added file entry is
 * queued for it; the thread parses queued entries until it reads a null message or sees the stop
 * flag. WaitThreadDialog ends itself only after the thread it watches has finished.
 */
#include "searcher/searcher_entry.h"
#include "base/bms_data.h"
#include "base/parser.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "vyl/vy_squirrel_virtual_machine.h"

namespace VELKARO {
namespace Searcher {

namespace {

const char* const Unit = "searcher\\searcher_entry";

} // namespace

Entry::~Entry()
{
    if (!scriptInstance_) {
        return;
    }
    VySquirrel::VirtualMachine* machine = scriptInstance_->GetVirtualMachine();
    if (!machine) {
        return;
    }
    try {
        VySquirrel::StackKeeper keeper(*machine);
        machine->PushObject(*scriptInstance_);
        // Clears the native pointer of the instance pushed at the top of the stack (-1), so the
        // script object no longer points at this entry.
        machine->GetNativeAPI().SetInstanceUp(-1, nullptr);
    } catch (...) {
        // Only a machine in a broken state refuses this; nothing more can be done here.
    }
}

void Entry::SetScriptInstance(const VySquirrel::Object& instance)
{
    // Dropping the old reference before emplace releases it even when the same object is set
    // again.
    scriptInstance_.reset();
    scriptInstance_.emplace(instance.GetHandle(), instance.GetVirtualMachine(), true);
}

bool Entry::IsFile() const
{
    // FileEntry and DirectoryEntry are sibling classes, so at most one of the two casts succeeds.
    return dynamic_cast<const FileEntry*>(this) != nullptr;
}

bool Entry::IsDirectory() const
{
    return dynamic_cast<const DirectoryEntry*>(this) != nullptr;
}

FileEntry* Entry::AsFileEntry()
{
    return dynamic_cast<FileEntry*>(this);
}

DirectoryEntry* Entry::AsDirectoryEntry()
{
    return dynamic_cast<DirectoryEntry*>(this);
}

void FileEntry::ParseAsBmsData()
{
    VyCriticalSection::ScopedLock lock(chartLock_);
    ParseLocked();
}

void FileEntry::ParseAsBmsDataOnce()
{
    VyCriticalSection::ScopedLock lock(chartLock_);
    // A failed parse also leaves a non-null fallback chart, so such a file is not parsed again
    // here.
    if (!chart_) {
        ParseLocked();
    }
}

std::shared_ptr<BL::BmsData> FileEntry::GetBmsData() const
{
    VyCriticalSection::ScopedLock lock(chartLock_);
    return chart_;
}

void FileEntry::ParseLocked()
{
    const std::string path = GetPath();
    try {
        BL::Parser::Parser parser;
        parser.not_nesting_if_statement = true;
        chart_ = parser.Parse(path);
    } catch (...) {
        // A chart that cannot be read still gives the scripts a chart to look at.
        auto chart = std::make_shared<BL::BmsData>();
        chart->path = path;
        chart->most_serious_error_level = 0;
        chart_ = chart;
    }
}

EntryPool::~EntryPool()
{
    try {
        // Stopping posts the end message and then waits; if posting throws, only the stop flag set
        // before it can end the loop.
        StopParseThread();
    } catch (...) {
        // The queue refused the end message: the thread can only be waited for by the flag.
        if (parseThread_) {
            parseThread_->Wait();
        }
    }
}

std::shared_ptr<FileEntry> EntryPool::MakeFileEntry(const ItemIDList::SharedPtr& item)
{
    if (item->IsFolder()) {
        throw InternalException(Unit, 165);
    }
    auto entry = std::make_shared<FileEntry>(item);
    if (entryMade_) {
        entryMade_(entry.get());
    }
    return entry;
}

std::shared_ptr<DirectoryEntry> EntryPool::MakeDirectoryEntry(const ItemIDList::SharedPtr& item)
{
    if (!item->IsFolder()) {
        throw InternalException(Unit, 178);
    }
    auto entry = std::make_shared<DirectoryEntry>(item);
    if (entryMade_) {
        entryMade_(entry.get());
    }
    return entry;
}

void EntryPool::AddEntry(const std::shared_ptr<Entry>& entry)
{
    // The index is the count before the push: the first entry gets 0, the third gets 2.
    entry->SetIndex(static_cast<int>(entries_.size()));
    entries_.push_back(entry);
    if (parseThread_ && entry->IsFile()) {
        parseQueue_.PostMessage(entry->AsFileEntry());
    }
}

std::shared_ptr<FileEntry> EntryPool::AddFileEntry(const ItemIDList::SharedPtr& item)
{
    auto entry = MakeFileEntry(item);
    AddEntry(entry);
    return entry;
}

std::shared_ptr<DirectoryEntry> EntryPool::AddDirectoryEntry(const ItemIDList::SharedPtr& item)
{
    auto entry = MakeDirectoryEntry(item);
    AddEntry(entry);
    return entry;
}

void EntryPool::ForEachEntry(const std::function<void(const std::shared_ptr<Entry>&)>& function) const
{
    // Iterates over a copy, so the function may add entries without invalidating this loop.
    const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        function(snapshot[i]);
    }
}

void EntryPool::StartParseThread()
{
    if (parseThread_ && !parseThread_->IsFinished()) {
        throw InternalException(Unit, 215);
    }
    // The end message and whatever the last thread left behind.
    FileEntry* left = nullptr;
    // Empties the queue, including an end message left by an earlier stop, which would otherwise
    // end the new thread at once.
    while (parseQueue_.TryGetMessage(left)) {
    }
    ::InterlockedExchange(&stopFlag_, 0);
    parseThread_ = std::make_unique<VyFunctionThread>([this] { return ParseLoop(); });
    parseThread_->Start();
}

void EntryPool::StopParseThread()
{
    ::InterlockedExchange(&stopFlag_, 1);
    // The null message wakes a thread blocked in GetMessage, and the loop ends on it.
    parseQueue_.PostMessage(nullptr);
    if (parseThread_) {
        parseThread_->Wait();
        parseThread_.reset();
    }
}

bool EntryPool::IsParseThreadRunning()
{
    return parseThread_ && !parseThread_->IsFinished();
}

uint32_t EntryPool::ParseLoop()
{
    // Getting an entry's path asks the shell.
    ShellScope shell;
    // Ends on the null message or on the stop flag.
    for (FileEntry* entry = parseQueue_.GetMessage(); entry && stopFlag_ == 0; entry = parseQueue_.GetMessage()) {
        entry->ParseAsBmsDataOnce();
        // Checked again after each parse, so a stop waits for only the parse in progress.
        if (stopFlag_ != 0) {
            break;
        }
    }
    return 0;
}

EntryPool::WaitThreadDialog::~WaitThreadDialog()
{
    if (watcher_) {
        watcher_->Wait();
    }
}

bool EntryPool::WaitThreadDialog::Created()
{
    SetText(StringTable::Searcher::EntryWaitDialog::Title.GetString());
    label_.CreateWith(CreateParameter(this));
    SetSize(160, 90);
    MoveToCenterOfParent();
    label_.SetPositionSize(4, 12, 144, 60);
    label_.SetText(StringTable::Searcher::EntryWaitDialog::Text.GetString());
    // Ending early would leave the watcher with a dialog that is gone: the dialog ends only
    // once the watched thread has.
    RegisterWMClose(
        [this] {
            // A close that arrives before the thread ends is swallowed, which keeps the dialog
            // open.
            if (thread_.IsFinished()) {
                EndDialog(0);
            }
            return WMResult::Handled(0);
        },
        false);
    const HWND handle = GetHandle();
    // The handle is copied now; SendMessageA blocks until the dialog has handled the close.
    watcher_ = std::make_unique<VyFunctionThread>([this, handle] {
        thread_.Wait();
        ::SendMessageA(handle, WM_CLOSE, 0, 0);
    });
    watcher_->Start();
    label_.Show();
    return true;
}

} // namespace Searcher
} // namespace VELKARO
