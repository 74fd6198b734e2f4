/*
 * Registers the product's script API on one machine. Each named root slot is created by a callback
 * that pushes its value, and the three initializers then add their own root slots.
 */
#include "common_script/script_api.h"

namespace VELKARO {
namespace ScriptApi {

void RegisterAll(VirtualMachine& vm)
{
    // Derived classes look their base up in the root table, so each base comes first.
    vm.NewSlotOfRootTableByString("VELKARO", [&vm] { PushVelkaroTable(vm); });
    // Order matters: a class is derived by looking its base up in the root table, so a class moved
    // above its base would find no base there.
    vm.NewSlotOfRootTableByString("ConvertException", [&vm] { PushConvertExceptionClass(vm); });
    vm.NewSlotOfRootTableByString("BmsDescriptionException", [&vm] { PushBmsDescriptionExceptionClass(vm); });
    vm.NewSlotOfRootTableByString("ErrorLevel", [&vm] { PushErrorLevelTable(vm); });
    vm.NewSlotOfRootTableByString("NormalizeKind", [&vm] { PushNormalizeKindTable(vm); });
    vm.NewSlotOfRootTableByString("SubMenu", [&vm] { PushSubMenuClass(vm); });
    vm.NewSlotOfRootTableByString("UserInputDialog", [&vm] { PushUserInputDialogClass(vm); });
    vm.NewSlotOfRootTableByString("UserInputDialogNumber", [&vm] { PushUserInputDialogNumberClass(vm); });
    vm.NewSlotOfRootTableByString("Utility", [&vm] { PushUtilityTable(vm); });
    // These run after the named slots, so anything they look up in the root table already exists.
    InitializeBmsDataClass(vm);
    InitializeWaveClass(vm);
    InitializeStringTable(vm);
}

} // namespace ScriptApi
} // namespace VELKARO
