// The searcher's script machine: the table Searcher with what scripts define (display filters,
// column groups, search methods, entry processors), the class Entry that stands for the pool's
// entries, and one native operation for every script call the main window makes.
#pragma once

#include "common_script/squirrel_vm_base.h"
#include "vyl/vy_menu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VELKARO {
namespace Searcher {

class Entry;
class DirectoryEntry;
class EntryPool;

class SquirrelVM : public SquirrelVMBase {
public:
    using SearcherFunction = std::function<int(SquirrelVM&)>;

    // The owner of the dialogs that scripts open; null for none.
    explicit SquirrelVM(VyWindow* owner);
    ~SquirrelVM() override;

    // Root slots Searcher and Entry; the pool is kept, not owned.
    void InitializeForSearcher(EntryPool& pool);
    EntryPool* GetEntryPool() const { return pool_; }

    std::vector<std::string> GetDisplayFilterNames();
    std::vector<std::string> GetColumnGroupNames();
    std::vector<std::string> GetSearchMethodNames();
    std::vector<std::string> GetColumnNamesFromColumnGroupIndex(int group);

    // Gives the entry its script instance, of whatever class root slot Entry holds now.
    void CallEntryConstructor(Entry* entry);
    // Only a returned bool true counts as yes.
    bool CallDisplayFilter(int filter, Entry* entry);
    bool CallSearchMethodSearch(int method, Entry* entry);
    // Writes each candidate's search-hit flag from its instance's search_hit afterwards.
    void CallSearchMethodByEachDirectory(int method, const std::shared_ptr<DirectoryEntry>& directory,
                                         const std::vector<Entry*>& candidates);
    void CallParseAsBmsDataOnce(Entry* entry);
    // Columns are list columns: 1 is the group's first script column.
    std::string CallColumnDisplayCell(int group, int column, Entry* entry);
    int32_t CallColumnCompare(int group, int column, Entry* a, Entry* b);

    // The menu tree of Searcher.entry_processors; each item's menu entry carries the address of
    // the script element it stands for, valid while the maker lives.
    VySubMenuCommandMaker GetSubMenuCommandMakerOfEntryProcessors();
    void CallExecuteOf(const VySquirrel::Object& item, Entry* entry, const std::vector<Entry*>& entries);

    // The native-closure body of a searcher function; it finds its machine at every call.
    static NativeFunction ConvertClosure(SearcherFunction function);

private:
    std::vector<std::string> NamesOf(const std::function<void()>& pushArray);
    VySquirrel::Object ElementOf(const std::vector<std::string>& path, int index);
    VySquirrel::Object ColumnOf(int group, int column);
    // Calls the element's function with the element as this and the arguments that the
    // pusher pushes (it returns their count); leaves the result on the top when asked to.
    void CallMember(const VySquirrel::Object& element, const std::string& name,
                    const std::function<uint32_t()>& pushArguments, bool keepReturnValue);
    void PushEntryArray(const std::vector<Entry*>& entries);
    void FillMenu(VySubMenuCommandMaker::ElementList& elements, std::vector<VySquirrel::Object>& openSubMenus);
    bool IsTopTrue();
    // Pushes the member; a missing one raises GetOperationException with its name.
    void GetMember(const VySquirrel::Object& container, const std::string& name);
    const VySquirrel::Object& InstanceOf(Entry* entry);

    EntryPool* pool_ = nullptr;
};

} // namespace Searcher
} // namespace VELKARO
