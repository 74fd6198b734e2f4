// What the searcher lists: files and folders of the shell as entries that scripts describe,
// the pool that owns the entries of one listing or search and parses their charts on a thread
// of its own, and the dialog shown while the main window waits for a running task.
#pragma once

#include "searcher/item_id_list.h"
#include "vyl/vy_control.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_message_queue.h"
#include "vyl/vy_squirrel_object.h"
#include "vyl/vy_thread.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VELKARO {
namespace BL {
struct BmsData;
}

namespace Searcher {

class FileEntry;
class DirectoryEntry;

class Entry {
public:
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    // Unbinds the script instance first, so that a script that kept it meets an entry that is
    // gone instead of freed memory.
    virtual ~Entry();

    virtual std::string GetPath() const = 0;
    virtual std::string GetDisplayName() const = 0;
    virtual std::string GetTypeName() const = 0;
    virtual int GetIconIndex() const = 0;

    // -1 until the pool adds the entry, then its position in the pool.
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }

    const std::optional<VySquirrel::Object>& GetScriptInstance() const { return scriptInstance_; }
    // Holds a counted reference to the instance, releasing one held before.
    void SetScriptInstance(const VySquirrel::Object& instance);

    bool IsSearchHit() const { return searchHit_; }
    void SetSearchHit(bool hit) { searchHit_ = hit; }

    bool IsFile() const;
    bool IsDirectory() const;
    FileEntry* AsFileEntry();
    DirectoryEntry* AsDirectoryEntry();

private:
    int index_ = -1;
    std::optional<VySquirrel::Object> scriptInstance_;
    bool searchHit_ = false;
};

class WithItemIDListEntry : public Entry {
public:
    explicit WithItemIDListEntry(ItemIDList::SharedPtr item) : item_(std::move(item)) {}

    std::string GetPath() const override { return item_->GetPath(); }
    std::string GetDisplayName() const override { return item_->GetDisplayName(); }
    std::string GetTypeName() const override { return item_->GetTypeName(); }
    int GetIconIndex() const override { return item_->GetIconIndex(); }
    const ItemIDList::SharedPtr& GetItemIDList() const { return item_; }

private:
    ItemIDList::SharedPtr item_;
};

// The chart is written by the pool's parse thread and by scripts on the task thread; each
// parse holds the entry's lock, so one entry is never parsed by two threads at once and a
// parse that waited finds the chart that the other one made.
class FileEntry : public WithItemIDListEntry {
public:
    using WithItemIDListEntry::WithItemIDListEntry;

    // Parses the file again; a file that cannot be parsed gives an empty chart with the
    // entry's path and the most serious error level "Internal".
    void ParseAsBmsData();
    // Parses only while the entry has no chart.
    void ParseAsBmsDataOnce();
    std::shared_ptr<BL::BmsData> GetBmsData() const;

private:
    void ParseLocked();

    mutable VyCriticalSection chartLock_;
    std::shared_ptr<BL::BmsData> chart_;
};

class DirectoryEntry : public WithItemIDListEntry {
public:
    using WithItemIDListEntry::WithItemIDListEntry;
};

class EntryPool {
public:
    using EntryMadeCallback = std::function<void(Entry*)>;

    EntryPool() = default;
    EntryPool(const EntryPool&) = delete;
    EntryPool& operator=(const EntryPool&) = delete;
    // Stops and joins a parse thread that is still running.
    ~EntryPool();

    void SetEntryMadeCallback(EntryMadeCallback callback) { entryMade_ = std::move(callback); }

    // New entries, not added; the entry-made callback sees each. InternalException for an
    // item of the other kind.
    std::shared_ptr<FileEntry> MakeFileEntry(const ItemIDList::SharedPtr& item);
    std::shared_ptr<DirectoryEntry> MakeDirectoryEntry(const ItemIDList::SharedPtr& item);
    // Appends the entry; a file entry is queued for the parse thread while one runs.
    void AddEntry(const std::shared_ptr<Entry>& entry);
    std::shared_ptr<FileEntry> AddFileEntry(const ItemIDList::SharedPtr& item);
    std::shared_ptr<DirectoryEntry> AddDirectoryEntry(const ItemIDList::SharedPtr& item);

    size_t GetEntryCount() const { return entries_.size(); }
    const std::shared_ptr<Entry>& GetEntry(size_t index) const { return entries_.at(index); }
    // A copy of the entry list: callbacks run during a walk may add entries to the pool, which
    // must neither invalidate the walk nor free what it visits.
    std::vector<std::shared_ptr<Entry>> GetEntries() const { return entries_; }
    void ForEachEntry(const std::function<void(const std::shared_ptr<Entry>&)>& function) const;
    void ClearEntries() { entries_.clear(); }

    // InternalException while a parse thread still runs.
    void StartParseThread();
    // Returns once the current parse is done; the entries still queued stay unparsed.
    void StopParseThread();
    bool IsParseThreadRunning();

    class WaitThreadDialog : public VyDialog {
    public:
        // The thread is watched, not owned; it must outlive the dialog.
        explicit WaitThreadDialog(VyThread& thread) : thread_(thread) {}
        // Waits for the watcher, which ends with the watched thread.
        ~WaitThreadDialog() override;

        DWORD GetStyle() const override { return 0; }
        DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
        bool Created() override;

    private:
        VyThread& thread_;
        std::unique_ptr<VyFunctionThread> watcher_;
        VyWindowWithStyle<VyLabel, SS_CENTER> label_;
    };

private:
    uint32_t ParseLoop();

    std::vector<std::shared_ptr<Entry>> entries_;
    EntryMadeCallback entryMade_;
    std::unique_ptr<VyFunctionThread> parseThread_;
    VyMessageQueue<FileEntry*> parseQueue_;
    volatile LONG stopFlag_ = 0;
};

} // namespace Searcher
} // namespace VELKARO
