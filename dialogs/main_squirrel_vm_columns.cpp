// The readers of Main's script columns, entry-dialog rows and entry-processor menu. Every slot
// is read afresh at each call: scripts may change them at any time.
#include "dialogs/main_squirrel_vm.h"

#include "dialogs/entry.h"

namespace VELKARO {
namespace Mainstay {

namespace {

// Names this source in the internal errors thrown below, together with the line that threw.
const char* const SourceName = "dialogs\\main_squirrel_vm";

// One menu item of an entry processor; the item's data is the address of the held element.
class EntryProcessorItem : public VySubMenuCommandMaker::Item {
public:
    // The item holds the script element by value, so the element stays referenced for as long as
    // the item exists, apart from anything on the stack.
    EntryProcessorItem(std::string name, VySquirrel::Object element)
        : name_(std::move(name)), element_(std::move(element))
    {
    }
    std::string GetName() const override { return name_; }
    void MenuItemCreated(VyMenuItem item) override
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA;
        // The data is the address of element_ inside this item, not of a copy, so it points at a
        // live Object only while this item exists.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(&element_);
        item.SetInfo(&info);
    }

private:
    std::string name_;
    VySquirrel::Object element_;
};

// Two handles name the same script value when both the type and the reference-counted pointer
// match. Two distinct SubMenu instances with equal contents still differ, which is what the cycle
// check below needs.
bool IsSameValue(const HSQOBJECT& a, const HSQOBJECT& b)
{
    return a._type == b._type && a._unVal.pRefCounted == b._unVal.pRefCounted;
}

} // namespace

std::vector<std::string> SquirrelVM::GetColumnGroupNames()
{
    std::vector<std::string> names;
    // The first lambda pushes the array, and the second sees each element on the top of the stack.
    // Every group needs a name slot that reads as a string.
    ForEachElementOfArray([this] { GetByStringPathFromRootTable({"Main", "column_groups"}); },
                          [this, &names](uint32_t) {
                              GetByStringFromTop("name");
                              names.push_back(GetStringAt(-1));
                          });
    return names;
}

std::vector<std::string> SquirrelVM::GetColumnNamesFromColumnGroupIndex(int group)
{
    std::vector<std::string> names;
    // The setup walks Main.column_groups[group].columns and removes each container after stepping
    // into it, so that only the columns array is left. Here group is a 0-based index into
    // column_groups, unlike the list's column numbers.
    ForEachElementOfArray(
        [this, group] {
            GetByStringPathFromRootTable({"Main", "column_groups"});
            GetByIntegerFromTop(group);
            GetNativeAPI().Remove(-2);
            GetByStringFromTop("columns");
            GetNativeAPI().Remove(-2);
        },
        [this, &names](uint32_t) {
            GetByStringFromTop("name");
            names.push_back(GetStringAt(-1));
        });
    return names;
}

void SquirrelVM::PushFirstColumn()
{
    GetByStringPathFromRootTable({"Main", "first_column"});
    // A script may have cleared it since the caller asked HasFirstColumn: a script error,
    // which the caller's script error wrapper reports.
    if (GetTypeOfTop() == VySquirrel::ObjectType(OT_NULL)) {
        throw VySquirrel::InternalException(SourceName, __LINE__);
    }
}

void SquirrelVM::PushColumnElement(int group, int column)
{
    GetByStringPathFromRootTable({"Main", "column_groups"});
    GetByIntegerFromTop(group);
    GetNativeAPI().Remove(-2);
    GetByStringFromTop("columns");
    GetNativeAPI().Remove(-2);
    // List column n is element n - 1 of the group's columns, because list column 0 is
    // first_column. For example, list column 3 reads columns[2].
    GetByIntegerFromTop(column - 1);
    GetNativeAPI().Remove(-2);
}

// Calls the top element's own display_cell with the element as this and the entry's instance as
// the argument, two values in all, hence 2u. Whatever the script returns is then turned into text.
std::string SquirrelVM::CallDisplayCellOfTop(Entry* entry)
{
    CallObjectOfGetByStringFromTopWithReturn("display_cell", [this, entry](VySquirrel::Object target) {
        PushObject(target);
        PushScriptObjectOf(entry, "display_cell");
        return 2u;
    });
    return ToStringOf();
}

// Works like CallDisplayCellOfTop, but the two entries' instances are the arguments, three values
// with this. The script's return is read as an integer from the top of the stack.
int SquirrelVM::CallCompareOfTop(Entry* a, Entry* b)
{
    CallObjectOfGetByStringFromTopWithReturn("compare", [this, a, b](VySquirrel::Object target) {
        PushObject(target);
        PushScriptObjectOf(a, "compare");
        PushScriptObjectOf(b, "compare");
        return 3u;
    });
    return GetIntegerAt(-1);
}

bool SquirrelVM::HasFirstColumn()
{
    // The keeper restores the stack height on return, so the looked-up slot does not linger; each
    // reader below keeps the same rule.
    VySquirrel::StackKeeper keeper(*this);
    GetByStringPathFromRootTable({"Main", "first_column"});
    // Only a null slot counts as no first column; any other value, of any type, counts as present.
    return GetTypeOfTop() != VySquirrel::ObjectType(OT_NULL);
}

std::string SquirrelVM::GetFirstColumnName()
{
    VySquirrel::StackKeeper keeper(*this);
    PushFirstColumn();
    GetByStringFromTop("name");
    return ToStringOf();
}

std::string SquirrelVM::CallFirstColumnDisplayCell(Entry* entry)
{
    VySquirrel::StackKeeper keeper(*this);
    PushFirstColumn();
    return CallDisplayCellOfTop(entry);
}

int SquirrelVM::CallFirstColumnCompare(Entry* a, Entry* b)
{
    VySquirrel::StackKeeper keeper(*this);
    PushFirstColumn();
    return CallCompareOfTop(a, b);
}

std::string SquirrelVM::CallColumnDisplayCell(int group, int column, Entry* entry)
{
    VySquirrel::StackKeeper keeper(*this);
    PushColumnElement(group, column);
    return CallDisplayCellOfTop(entry);
}

int SquirrelVM::CallColumnCompare(int group, int column, Entry* a, Entry* b)
{
    VySquirrel::StackKeeper keeper(*this);
    PushColumnElement(group, column);
    return CallCompareOfTop(a, b);
}

std::vector<std::pair<std::string, std::string>> SquirrelVM::GetEntryDialogListItems(Entry* entry)
{
    std::vector<std::pair<std::string, std::string>> rows;
    ForEachElementOfArray([this] { GetByStringPathFromRootTable({"Main", "entry_dialog_list_items"}); },
                          [this, &rows, entry](uint32_t) {
                              // The name is read under its own keeper, so the element is back on
                              // the top of the stack before its display_cell is called.
                              std::string name;
                              {
                                  VySquirrel::StackKeeper keeper(*this);
                                  GetByStringFromTop("name");
                                  name = GetStringAt(-1);
                              }
                              rows.emplace_back(name, CallDisplayCellOfTop(entry));
                          });
    return rows;
}

VySubMenuCommandMaker SquirrelVM::GetSubMenuCommandMakerOfEntryProcessors()
{
    VySubMenuCommandMaker maker;
    VySquirrel::StackKeeper keeper(*this);
    // The items array under Main.entry_processors is the root level, and path, empty here, will
    // collect the sub-menus being entered.
    GetByStringPathFromRootTable({"Main", "entry_processors", "items"});
    std::vector<HSQOBJECT> path;
    BuildEntryProcessors(maker.GetElements(), path);
    return maker;
}

void SquirrelVM::BuildEntryProcessors(VySubMenuCommandMaker::ElementList& elements, std::vector<HSQOBJECT>& path)
{
    // The array is on the top of the stack.
    ForEachElementOfArray([this] { GetNativeAPI().Push(-1); },
                          [this, &elements, &path](uint32_t) {
                              const VySquirrel::ObjectType type = GetTypeOfTop();
                              // A null element becomes a separator and needs no name; every other
                              // element must have a name slot, sub-menus included.
                              if (type == VySquirrel::ObjectType(OT_NULL)) {
                                  elements.push_back(std::make_shared<VySubMenuCommandMaker::Separator>());
                                  return;
                              }
                              std::string name;
                              {
                                  VySquirrel::StackKeeper keeper(*this);
                                  GetByStringFromTop("name");
                                  name = GetStringAt(-1);
                              }
                              if (type == VySquirrel::ObjectType(OT_INSTANCE) &&
                                  InstanceAtTopOf([this] { GetByStringFromRootTable("SubMenu"); })) {
                                  // self is compared with every sub-menu that encloses it; a
                                  // sub-menu reachable from itself, directly or through others,
                                  // would otherwise recurse without end.
                                  const HSQOBJECT self = GetNativeAPI().GetStackObj(-1);
                                  for (const HSQOBJECT& outer : path) {
                                      if (IsSameValue(outer, self)) {
                                          throw VySquirrel::RuntimeException(
                                              "entry_processors: the sub-menu \"" + name + "\" contains itself", {});
                                      }
                                  }
                                  // path holds only the enclosing sub-menus, so a top-level
                                  // sub-menu sees 0 and the 33rd nested one sees 32 and is
                                  // refused: 32 levels are allowed.
                                  if (static_cast<int>(path.size()) >= MaxSubMenuDepth) {
                                      throw VySquirrel::RuntimeException(
                                          "entry_processors: sub-menus nest too deeply at \"" + name + "\"", {});
                                  }
                                  auto subMenu = std::make_shared<VySubMenuCommandMaker::SubMenu>(name);
                                  // self stays in path while its own items are built and is popped
                                  // after, so sibling sub-menus are not mistaken for ancestors.
                                  path.push_back(self);
                                  // The keeper drops the items array pushed for the recursion,
                                  // leaving the sub-menu instance on top again for the loop.
                                  VySquirrel::StackKeeper keeper(*this);
                                  GetByStringFromTop("items");
                                  BuildEntryProcessors(subMenu->children, path);
                                  path.pop_back();
                                  elements.push_back(subMenu);
                                  return;
                              }
                              // Any element that is neither null nor a SubMenu instance becomes a
                              // command item that keeps the element itself.
                              elements.push_back(std::make_shared<EntryProcessorItem>(name, GetObjectOfTop(true)));
                          });
}

void SquirrelVM::CallExecuteOf(VySquirrel::Object item, Entry* entry)
{
    VySquirrel::StackKeeper keeper(*this);
    // The item is this for its own execute, and the entry's instance is the single argument; any
    // return value is discarded by the keeper.
    PushObject(item);
    CallObjectOfGetByStringFromTopWithoutReturn("execute", [this, entry](VySquirrel::Object target) {
        PushObject(target);
        PushScriptObjectOf(entry, "execute");
        return 2u;
    });
}

} // namespace Mainstay
} // namespace VELKARO
