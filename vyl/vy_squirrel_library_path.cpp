// The script library Path: script faces of the in-house path operations.
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_string.h"

#include <functional>

namespace VySquirrel {

namespace {

// Reads the top value and pops it, so a function with several arguments takes them in reverse
// order.
std::string PopString(VirtualMachine& vm)
{
    std::string text = vm.GetStringAt(-1);
    vm.GetNativeAPI().PopTop();
    return text;
}

// A function of one path whose result is a string.
VirtualMachine::NativeFunction StringOfPath(std::function<std::string(const std::string&)> operation)
{
    return [operation](VirtualMachine& vm) {
        // The parameter mask "ts" guarantees that the one argument is a string.
        std::string path = PopString(vm);
        vm.PushString(operation(path));
        return 1;
    };
}

int FileExist(VirtualMachine& vm)
{
    vm.PushBool(VyPath::FileExists(PopString(vm)));
    return 1;
}

// The extension is given without its dot; letter case does not count.
int HasExtension(VirtualMachine& vm)
{
    // The extension was passed last, so it is on top and comes off first.
    std::string extension = PopString(vm);
    std::string path = PopString(vm);
    // Both sides are lowered and a dot is put in front of the extension. For example, "A.TXT" with
    // "txt" gives true, while "atxt" with "txt" gives false.
    vm.PushBool(VyString::EndsWith(VyString::ToLower(path), "." + VyString::ToLower(extension)));
    return 1;
}

int ChangeExtension(VirtualMachine& vm)
{
    std::string extension = PopString(vm);
    std::string path = PopString(vm);
    vm.PushString(VyPath::ChangeExtension(path, extension));
    return 1;
}

int ExecutingDirectory(VirtualMachine& vm)
{
    vm.PushString(VyPath::GetExecutingDirectory());
    return 1;
}

} // namespace

void VirtualMachine::RegisterAdditionalLibrariesPath()
{
    StackKeeper keeper(*this);
    NewSlotOfRootTableByString("Path", [this] {
        StackKeeper table(*this, 1);
        GetNativeAPI().NewTable();
        // The counts include this. Only file_exist accepts any value as this through its mask
        // ".s"; the others require a table.
        NewClosureSlotsOfTop({
            {"file_exist", FileExist, 2, ".s"},
            {"basename", StringOfPath([](const std::string& path) { return VyPath::GetFileName(path); }), 2, "ts"},
            {"dirname", StringOfPath(VyPath::GetDirectoryPart), 2, "ts"},
            {"has_extension", HasExtension, 3, "tss"},
            {"remove_extension", StringOfPath(VyPath::RemoveExtension), 2, "ts"},
            {"change_extension", ChangeExtension, 3, "tss"},
            {"get_execute_file_directory_path", ExecutingDirectory, 1, "t"},
            {"get_file_not_exist_path_from", StringOfPath(VyPath::MakeUniquePath), 2, "ts"},
            {"remove_can_not_use_character_as_file_path_from", StringOfPath(VyPath::RemoveInvalidCharacters), 2, "ts"},
        });
    });
}

} // namespace VySquirrel
