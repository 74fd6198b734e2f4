// The root table StringTable: the program's texts by number or by a path of names, with
// the aliases StrT, PPS and SPS.
#include "common_script/script_api.h"
#include "common_script/script_builder.h"

#include "common/string_table.h"

namespace VELKARO {
namespace ScriptApi {

namespace {

int GetByNumber(VirtualMachine& vm)
{
    const int32_t number = PopInteger(vm);
    vm.PushString(StringTable::LoadMessageText(static_cast<uint32_t>(number)));
    return 1;
}

int IDConstructor(VirtualMachine& vm)
{
    const int32_t number = PopInteger(vm);
    vm.SetIntegerToTopByString("number", number);
    return 0;
}

int IDGet(VirtualMachine& vm)
{
    int32_t number = 0;
    {
        VySquirrel::StackKeeper keeper(vm);
        vm.GetByStringFromTop("number");
        number = vm.GetIntegerAt(-1);
    }
    vm.PushString(StringTable::LoadMessageText(static_cast<uint32_t>(number)));
    return 1;
}

void PushStringTable(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewTable(vm);
    NewFunctionSlotOfTop(vm, "get_by_number", GetByNumber, 2, ".i");
    vm.NewSlotOfTopByString("ID", [&vm] {
        PushNewClass(vm, std::string(), nullptr);
        NewFunctionSlotsOfTop(vm, {
            {"constructor", IDConstructor, 2, "xi"},
            {"get", IDGet, 1, "x"},
        });
        vm.NewNullSlotOfTopByString("number");
    });
}

// Walks the key from the root table, making the tables that are missing, and stores a new
// ID instance of the number under its last name.
void AddKey(VirtualMachine& vm, const std::string& key, uint32_t number)
{
    VySquirrel::StackKeeper keeper(vm);
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    api.PushRootTable();
    std::string name;
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] != ':') {
            name += key[i];
            continue;
        }
        try {
            vm.GetByStringFromTop(name);
        } catch (const VySquirrel::Exception&) {
            vm.NewSlotOfTopByString(name, [&vm] { PushNewTable(vm); });
            vm.GetByStringFromTop(name);
        }
        api.Remove(-2);
        name.clear();
        ++i;
    }
    vm.NewSlotOfTopByString(name, [&] {
        vm.CallWithReturn([&] { vm.GetByStringPathFromRootTable({"StringTable", "ID"}); },
                          [&] {
                              api.PushRootTable();
                              vm.PushInteger(static_cast<int32_t>(number));
                              return 2u;
                          });
    });
}

// A second name in the container of the path's last component for the object the path names.
void AddAlias(VirtualMachine& vm, const std::vector<std::string>& path, const std::string& alias)
{
    VySquirrel::StackKeeper keeper(vm);
    vm.GetByStringPathFromRootTable(std::vector<std::string>(path.begin(), path.end() - 1));
    vm.NewSlotOfTopByString(alias, [&] { vm.GetByStringPathFromRootTable(path); });
}

} // namespace

void InitializeStringTable(VirtualMachine& vm)
{
    vm.NewSlotOfRootTableByString("StringTable", [&vm] { PushStringTable(vm); });
    for (const StringTable::NamedID& key : StringTable::GetScriptKeys()) {
        AddKey(vm, key.name, key.id.GetNumber());
    }
    AddAlias(vm, {"StringTable"}, "StrT");
    AddAlias(vm, {"StringTable", "ParameterPropertySheet"}, "PPS");
    AddAlias(vm, {"StringTable", "Searcher", "SettingsPropertySheet"}, "SPS");
}

} // namespace ScriptApi
} // namespace VELKARO
