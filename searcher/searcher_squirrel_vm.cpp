/*
 * Binds the searcher to its script machine. InitializeForSearcher creates the root table Searcher,
 * whose empty arrays scripts fill, and the root class Entry, whose native methods reach the C++
 * Entry through the instance's user pointer, checked against Entry's type tag. Each public Call
 * method looks up a script element by index with ElementOf or ColumnOf, then calls one of its
 * functions through CallMember with the element as this and the entries' script instances as
 * arguments, and reads the result from the stack top. A StackKeeper in each method restores the
 * stack when it leaves. Entries get their script instance from CallEntryConstructor; InstanceOf
 * throws for any entry that has none.
 */
#include "searcher/searcher_squirrel_vm.h"
#include "searcher/searcher_entry.h"

#include "common/exception.h"
#include "common_script/script_builder.h"
#include "vyl/vy_squirrel_exception.h"

#include <typeinfo>

namespace VELKARO {
namespace Searcher {

namespace {

using VySquirrel::Object;
using VySquirrel::StackKeeper;

// Passed with the line number to InternalException so a failed lookup names its place.
const char* const Unit = "searcher\\searcher_squirrel_vm";

// Shift-JIS texts of the searcher's script errors.
const char* const ListNeedsDirectory =
    "\x83" "f\x83" "B\x83\x8c\x83N\x83g\x83\x8a\x82\xc5\x82\xc8\x82\xa2\x83G\x83\x93\x83g\x83\x8a\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x82\xf0\x88\xf8\x90\x94\x82\xc9 add_directory_entry_to_list  \x8a\xd6\x90\x94\x82\xcd\x8c\xc4\x82"
    "\xd1\x8fo\x82\xb9\x82\xdc\x82\xb9\x82\xf1\x81" "B";
const char* const ParseNeedsFile =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xc5\x82\xc8\x82\xa2\x83G\x83\x93\x83g\x83\x8a\x83I\x83u\x83W\x83" "F\x83N\x83g\x82"
    "\xc9\x82\xcd parse_as_bms_data \x8a\xd6\x90\x94\x82\xcd\x8c\xc4\x82\xd1\x8fo\x82\xb9\x82\xdc\x82\xb9\x82\xf1\x81"
    "B";
const char* const ParseOnceNeedsFile =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xc5\x82\xc8\x82\xa2\x83G\x83\x93\x83g\x83\x8a\x83I\x83u\x83W\x83" "F\x83N\x83g\x82"
    "\xc9\x82\xcd parse_as_bms_data_once \x8a\xd6\x90\x94\x82\xcd\x8c\xc4\x82\xd1\x8fo\x82\xb9\x82\xdc\x82\xb9\x82"
    "\xf1\x81" "B";
const char* const NoInstance =
    "Entry: the entry has no script instance (the constructor of its class must call Entry's constructor)";
// A script may keep an instance past the listing that made it; its entry is gone by then.
const char* const EntryGone = "Entry: the entry of this instance no longer exists";

SQUserPointer EntryTag()
{
    // Entry's class is created with this tag, and GetInstanceUp is asked for it, so only a user
    // pointer stored under this tag is returned.
    return VySquirrel::GetTypeTagOf(typeid(Entry)).Get();
}

// The native entry of the Entry instance at the index.
Entry& EntryAt(SquirrelVM& vm, int32_t index)
{
    // Index 1 is the method's this; 2 and 3 are arguments, as in EntryCompare.
    auto* entry = static_cast<Entry*>(vm.GetNativeAPI().GetInstanceUp(index, EntryTag()));
    if (!entry) {
        vm.ThrowScriptError(EntryGone);
    }
    return *entry;
}

void SetMemberOfThis(SquirrelVM& vm, const std::string& name, const VySquirrel::VirtualMachine::Pusher& value)
{
    // Performs this[name] = value: index 1 is the calling method's this; the key and then the
    // value are pushed by the lambdas.
    vm.Set([&vm] { vm.GetNativeAPI().Push(1); }, [&vm, &name] { vm.PushString(name); }, value);
}

void SetChartOfThis(SquirrelVM& vm, FileEntry& file)
{
    // Each call replaces bms_data with a new script object built from the file's current parsed
    // data.
    SetMemberOfThis(vm, "bms_data", [&vm, &file] { vm.CallBmsDataConstructorAndPushIt(file.GetBmsData()); });
}

// Registered with mask "xp": this is the new instance, and its one argument is the pointer pushed
// by CallEntryConstructor. The pointer is bound as the instance's user pointer and the instance is
// recorded in the entry. The five members are then filled with values read once, at construction.
int EntryConstructor(SquirrelVM& vm)
{
    auto* entry = static_cast<Entry*>(ScriptApi::PopUserPointer(vm));
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    api.SetInstanceUp(1, entry);
    entry->SetScriptInstance(vm.GetObjectAt(1, false));
    SetMemberOfThis(vm, "is_file", [&] { vm.PushBool(entry->IsFile()); });
    SetMemberOfThis(vm, "is_directory", [&] { vm.PushBool(entry->IsDirectory()); });
    SetMemberOfThis(vm, "path", [&] { vm.PushString(entry->GetPath()); });
    SetMemberOfThis(vm, "display_name", [&] { vm.PushString(entry->GetDisplayName()); });
    SetMemberOfThis(vm, "type_name", [&] { vm.PushString(entry->GetTypeName()); });
    return 0;
}

int EntryCompare(SquirrelVM& vm)
{
    // a is the first argument (index 2), b the second (index 3). The difference is taken in
    // unsigned arithmetic and cast back, so it wraps instead of overflowing: for indexes 3 and 5,
    // the result is 0xFFFFFFFE, read as -2, and a sorts first.
    Entry& b = EntryAt(vm, 3);
    Entry& a = EntryAt(vm, 2);
    vm.PushInteger(static_cast<int32_t>(static_cast<uint32_t>(a.GetIndex()) - static_cast<uint32_t>(b.GetIndex())));
    return 1;
}

int ParseAsBmsData(SquirrelVM& vm)
{
    // The registration mask only requires an instance, so the entry's kind is checked here.
    FileEntry* file = EntryAt(vm, 1).AsFileEntry();
    if (!file) {
        vm.ThrowScriptError(ParseNeedsFile);
    }
    file->ParseAsBmsData();
    SetChartOfThis(vm, *file);
    return 0;
}

int ParseAsBmsDataOnce(SquirrelVM& vm)
{
    {
        StackKeeper keeper(vm);
        // The lookup is done under its own keeper, so the fetched value is dropped before either
        // return. A non-null bms_data, even one the script set itself, skips parsing.
        vm.GetByStringAt(1, "bms_data");
        if (vm.GetTypeOfTop() != OT_NULL) {
            return 0;
        }
    }
    FileEntry* file = EntryAt(vm, 1).AsFileEntry();
    if (!file) {
        vm.ThrowScriptError(ParseOnceNeedsFile);
    }
    file->ParseAsBmsDataOnce();
    SetChartOfThis(vm, *file);
    return 0;
}

int AddDirectoryEntryToList(SquirrelVM& vm)
{
    // Index 2 is the argument; index 1 is the Searcher table the function was called on.
    DirectoryEntry* directory = EntryAt(vm, 2).AsDirectoryEntry();
    if (!directory) {
        vm.ThrowScriptError(ListNeedsDirectory);
    }
    // The pool is the one given to InitializeForSearcher.
    vm.GetEntryPool()->AddDirectoryEntry(directory->GetItemIDList());
    return 0;
}

// An element of the entry-processor menu: the script element that runs when it is chosen.
class EntryProcessorItem : public VySubMenuCommandMaker::Item {
public:
    EntryProcessorItem(std::string name, Object element) : name_(std::move(name)), element_(std::move(element)) {}
    std::string GetName() const override { return name_; }
    void MenuItemCreated(VyMenuItem item) override
    {
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA;
        // The menu entry holds the address of element_ inside this item, so the address is usable
        // only while this item exists.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(&element_);
        item.SetInfo(&info);
    }

private:
    std::string name_;
    Object element_;
};

} // namespace

SquirrelVM::SquirrelVM(VyWindow* owner) : SquirrelVMBase(owner)
{
}

SquirrelVM::~SquirrelVM() = default;

SquirrelVM::NativeFunction SquirrelVM::ConvertClosure(SearcherFunction function)
{
    // The searcher function is moved into the closure. At each call, FromVirtualMachine maps the
    // raw machine back to its wrapper, and a machine that is not a searcher SquirrelVM raises
    // InternalException.
    return [function = std::move(function)](VySquirrel::VirtualMachine& machine) {
        auto* searcher = dynamic_cast<SquirrelVM*>(SquirrelVMBase::FromVirtualMachine(machine));
        if (!searcher) {
            throw InternalException(Unit, __LINE__);
        }
        return function(*searcher);
    };
}

void SquirrelVM::InitializeForSearcher(EntryPool& pool)
{
    pool_ = &pool;
    VySquirrel::NativeAPI api = GetNativeAPI();
    // The pusher builds Searcher's content while the new table is on top, so each nested
    // NewSlotOfTopByString adds to it.
    NewSlotOfRootTableByString("Searcher", [&] {
        ScriptApi::PushNewTable(*this);
        // Two parameters: the Searcher table as this, plus one instance.
        NewClosureSlotOfTopByString("add_directory_entry_to_list", ConvertClosure(AddDirectoryEntryToList), 2, ".x");
        for (const char* name : {"display_filters", "column_groups", "search_methods"}) {
            // Each array starts empty, for scripts to append their elements.
            NewSlotOfTopByString(name, [&] { api.NewArray(0); });
        }
        NewSlotOfTopByString("entry_processors", [&] {
            // Calls the root slot SubMenu with the root table as this, an empty name and an empty
            // items array. The count 3 includes this. SubMenu must already be in the root table
            // when this runs.
            CallWithReturn([&] { GetByStringFromRootTable("SubMenu"); },
                           [&] {
                               api.PushRootTable();
                               PushString("");
                               api.NewArray(0);
                               return 3u;
                           });
        });
    });
    NewSlotOfRootTableByString("Entry", [&] {
        ScriptApi::PushNewClass(*this, std::string(), EntryTag());
        NewClosureSlotsOfTop({
            {"compare", ConvertClosure(EntryCompare), 3, ".xx", true},
            {"constructor", ConvertClosure(EntryConstructor), 2, "xp"},
            {"parse_as_bms_data", ConvertClosure(ParseAsBmsData), 1, "x"},
            {"parse_as_bms_data_once", ConvertClosure(ParseAsBmsDataOnce), 1, "x"},
        });
        // The slots are declared null so they can be read before they are set. ParseAsBmsDataOnce
        // relies on bms_data starting null, and CallSearchMethodByEachDirectory relies on the same
        // for search_hit.
        for (const char* name : {"is_file", "is_directory", "path", "display_name", "type_name", "bms_data", "search_hit"}) {
            NewNullSlotOfTopByString(name);
        }
    });
}

std::vector<std::string> SquirrelVM::NamesOf(const std::function<void()>& pushArray)
{
    std::vector<std::string> names;
    // Names are read from each element's name member, in array order.
    ForEachElementOfArray(
        [&] {
            StackKeeper keeper(*this, 1);
            pushArray();
        },
        [&](uint32_t) {
            GetByStringFromTop("name");
            names.push_back(GetNativeAPI().GetString(-1));
        });
    return names;
}

std::vector<std::string> SquirrelVM::GetDisplayFilterNames()
{
    return NamesOf([&] { GetByStringPathFromRootTable({"Searcher", "display_filters"}); });
}

std::vector<std::string> SquirrelVM::GetColumnGroupNames()
{
    return NamesOf([&] { GetByStringPathFromRootTable({"Searcher", "column_groups"}); });
}

std::vector<std::string> SquirrelVM::GetSearchMethodNames()
{
    return NamesOf([&] { GetByStringPathFromRootTable({"Searcher", "search_methods"}); });
}

std::vector<std::string> SquirrelVM::GetColumnNamesFromColumnGroupIndex(int group)
{
    // group is a plain array index here, while ColumnOf counts columns from 1.
    Object element = ElementOf({"Searcher", "column_groups"}, group);
    return NamesOf([&] { GetMember(element, "columns"); });
}

Object SquirrelVM::ElementOf(const std::vector<std::string>& path, int index)
{
    StackKeeper keeper(*this);
    GetByStringPathFromRootTable(path);
    GetByIntegerAt(-1, index);
    // The object is taken from the top before the keeper restores the stack.
    return GetObjectOfTop(true);
}

Object SquirrelVM::ColumnOf(int group, int column)
{
    StackKeeper keeper(*this);
    GetMember(ElementOf({"Searcher", "column_groups"}, group), "columns");
    // Column 1 is the group's first script column, so column 3 reads array index 2.
    GetByIntegerAt(-1, column - 1);
    return GetObjectOfTop(true);
}

void SquirrelVM::GetMember(const Object& container, const std::string& name)
{
    PushObject(container);
    GetByStringFromTop(name);
    // Removes the container under the fetched value, so the net effect is one push.
    GetNativeAPI().Remove(-2);
}

const Object& SquirrelVM::InstanceOf(Entry* entry)
{
    // A script class whose constructor does not call Entry's leaves its entry unbound: the
    // script's fault, reported through the script error wrapper.
    if (!entry->GetScriptInstance()) {
        throw VySquirrel::RuntimeException(NoInstance, {});
    }
    return *entry->GetScriptInstance();
}

void SquirrelVM::CallMember(const Object& element, const std::string& name,
                            const std::function<uint32_t()>& pushArguments, bool keepReturnValue)
{
    Call([&] { GetMember(element, name); },
         [&] {
             PushObject(element);
             // The element itself is pushed as this, so the count is one more than the pusher
             // reports.
             return 1 + pushArguments();
         },
         keepReturnValue);
}

void SquirrelVM::PushEntryArray(const std::vector<Entry*>& entries)
{
    // Each entry must already have a script instance, or InstanceOf throws partway through the
    // array.
    GetNativeAPI().NewArray(0);
    for (Entry* entry : entries) {
        ArrayAppendToTop([&] { PushObject(InstanceOf(entry)); });
    }
}

bool SquirrelVM::IsTopTrue()
{
    // Any other result, such as the integer 1, counts as false.
    return GetTypeOfTop() == OT_BOOL && GetBoolAt(-1);
}

void SquirrelVM::CallEntryConstructor(Entry* entry)
{
    CallWithoutReturn([&] { GetByStringFromRootTable("Entry"); },
                      [&] {
                          // The root table is the this of the call, and the pointer is its only
                          // argument: two values in all. EntryConstructor pops the pointer.
                          GetNativeAPI().PushRootTable();
                          PushUserPointer(entry);
                          return 2u;
                      });
}

bool SquirrelVM::CallDisplayFilter(int filter, Entry* entry)
{
    // The keeper also drops the kept return value after IsTopTrue has read it.
    StackKeeper keeper(*this);
    Object element = ElementOf({"Searcher", "display_filters"}, filter);
    CallMember(element, "filtering", [&] {
        PushObject(InstanceOf(entry));
        return 1u;
    }, true);
    return IsTopTrue();
}

bool SquirrelVM::CallSearchMethodSearch(int method, Entry* entry)
{
    StackKeeper keeper(*this);
    Object element = ElementOf({"Searcher", "search_methods"}, method);
    CallMember(element, "search", [&] {
        PushObject(InstanceOf(entry));
        return 1u;
    }, true);
    return IsTopTrue();
}

void SquirrelVM::CallSearchMethodByEachDirectory(int method, const std::shared_ptr<DirectoryEntry>& directory,
                                                 const std::vector<Entry*>& candidates)
{
    StackKeeper keeper(*this);
    Object element = ElementOf({"Searcher", "search_methods"}, method);
    for (Entry* candidate : candidates) {
        // Every candidate is marked as a hit before the call, so a script that never touches
        // search_hit keeps them all; to exclude a candidate, it must set search_hit to false or
        // null.
        Set([&] { PushObject(InstanceOf(candidate)); }, [&] { PushString("search_hit"); }, [&] { PushBool(true); });
    }
    CallMember(element, "by_each_directory", [&] {
        PushObject(InstanceOf(directory.get()));
        PushEntryArray(candidates);
        return 2u;
    }, false);
    for (Entry* candidate : candidates) {
        StackKeeper valueKeeper(*this);
        GetMember(InstanceOf(candidate), "search_hit");
        const VySquirrel::ObjectType type = GetTypeOfTop();
        // A null value reads as false, a bool as itself, and anything else as true; for example,
        // the integer 0 counts as a hit.
        candidate->SetSearchHit(type == OT_NULL ? false : type == OT_BOOL ? GetBoolAt(-1) : true);
    }
}

void SquirrelVM::CallParseAsBmsDataOnce(Entry* entry)
{
    StackKeeper keeper(*this);
    PushObject(InstanceOf(entry));
    // The function is looked up on the instance, so a script class that overrides
    // parse_as_bms_data_once has its own version run.
    CallObjectOfGetByStringFromTopWithoutReturn("parse_as_bms_data_once", [&](Object target) {
        PushObject(target);
        return 1u;
    });
}

std::string SquirrelVM::CallColumnDisplayCell(int group, int column, Entry* entry)
{
    StackKeeper keeper(*this);
    Object element = ColumnOf(group, column);
    CallMember(element, "display_cell", [&] {
        PushObject(InstanceOf(entry));
        return 1u;
    }, true);
    return ToStringOf();
}

int32_t SquirrelVM::CallColumnCompare(int group, int column, Entry* a, Entry* b)
{
    StackKeeper keeper(*this);
    Object element = ColumnOf(group, column);
    // a is pushed before b, so the script receives them in that order after this.
    CallMember(element, "compare", [&] {
        PushObject(InstanceOf(a));
        PushObject(InstanceOf(b));
        return 2u;
    }, true);
    return GetNativeAPI().GetInteger(-1);
}

void SquirrelVM::FillMenu(VySubMenuCommandMaker::ElementList& elements, std::vector<Object>& openSubMenus)
{
    VySquirrel::NativeAPI api = GetNativeAPI();
    // Reads the name member of the element on top of the stack; the keeper drops the fetched name
    // value.
    auto nameOfTop = [&] {
        StackKeeper keeper(*this);
        GetByStringFromTop("name");
        return api.GetString(-1);
    };
    // The array on top is copied for iteration, and the copy is left for the caller's keeper to
    // remove.
    ForEachElementOfArray([&] { api.Push(-1); },
                          [&](uint32_t) {
                              const VySquirrel::ObjectType type = GetTypeOfTop();
                              // A null element becomes a separator.
                              if (type == OT_NULL) {
                                  elements.push_back(std::make_shared<VySubMenuCommandMaker::Separator>());
                              } else if (type == OT_INSTANCE &&
                                         InstanceAtTopOf([&] { GetByStringFromRootTable("SubMenu"); })) {
                                  // A sub-menu inside itself would make a menu without end.
                                  Object self = GetObjectOfTop(true);
                                  // openSubMenus holds the chain from the outermost sub-menu down
                                  // to the current one. For example, A containing B containing A
                                  // throws at the second A, while the same sub-menu placed twice
                                  // side by side is allowed, because pop_back removes it once its
                                  // children are filled.
                                  for (const Object& open : openSubMenus) {
                                      if (open == self) {
                                          ThrowScriptError("SubMenu: a sub-menu contains itself");
                                      }
                                  }
                                  auto subMenu = std::make_shared<VySubMenuCommandMaker::SubMenu>(nameOfTop());
                                  StackKeeper keeper(*this);
                                  // The sub-menu's items array goes on top, where the recursive
                                  // FillMenu iterates it.
                                  GetByStringFromTop("items");
                                  openSubMenus.push_back(self);
                                  FillMenu(subMenu->children, openSubMenus);
                                  openSubMenus.pop_back();
                                  elements.push_back(subMenu);
                              } else {
                                  // Any other element becomes an item, named by its name member,
                                  // that keeps the element itself.
                                  elements.push_back(
                                      std::make_shared<EntryProcessorItem>(nameOfTop(), GetObjectOfTop(true)));
                              }
                          });
}

VySubMenuCommandMaker SquirrelVM::GetSubMenuCommandMakerOfEntryProcessors()
{
    VySubMenuCommandMaker maker;
    StackKeeper keeper(*this);
    // The tree starts from the items of the entry_processors sub-menu; the outer sub-menu gets no
    // menu element of its own.
    GetByStringPathFromRootTable({"Searcher", "entry_processors", "items"});
    std::vector<Object> openSubMenus;
    FillMenu(maker.GetElements(), openSubMenus);
    return maker;
}

void SquirrelVM::CallExecuteOf(const Object& item, Entry* entry, const std::vector<Entry*>& entries)
{
    StackKeeper keeper(*this);
    // Calls item.execute(entry, entries) with the item as this, and discards the return value.
    CallMember(item, "execute", [&] {
        PushObject(InstanceOf(entry));
        PushEntryArray(entries);
        return 2u;
    }, false);
}

} // namespace Searcher
} // namespace VELKARO
