// The script classes SubMenu, UserInputDialog and UserInputDialogNumber, and the table Utility.
#include "common_script/script_api.h"
#include "common_script/script_builder.h"

#include "base/bmson_parser.h"
#include "common/exception.h"
#include "common_script/user_input_dialog.h"
#include "core/bmson_converter.h"

namespace VELKARO {
namespace ScriptApi {

namespace {

int SubMenuConstructor(VirtualMachine& vm)
{
    // The items stay as the script gave them; the menu readers expect an array.
    PopIntoMemberOfThis(vm, "items");
    PopIntoMemberOfThis(vm, "name");
    return 0;
}

int UserInputDialogConstructor(VirtualMachine& vm)
{
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    CompleteParameters(vm, 3, [&api](int32_t) { api.PushNull(); });
    PopIntoMemberOfThis(vm, "explanation");
    PopIntoMemberOfThis(vm, "title");
    return 0;
}

// A member of this as text; anything but a string gives the empty text.
std::string TextMemberOfThis(VirtualMachine& vm, const std::string& name)
{
    VySquirrel::StackKeeper keeper(vm);
    vm.GetByStringAt(1, name);
    return vm.GetTypeOfTop() == VySquirrel::ObjectType(OT_STRING) ? vm.GetStringAt(-1) : std::string();
}

// One body for both dialog classes; they differ only in the edit of their dialog.
template <typename Dialog>
int ShowDialog(VirtualMachine& vm)
{
    Dialog dialog;
    dialog.SetTitle(TextMemberOfThis(vm, "title"));
    dialog.SetExplanation(TextMemberOfThis(vm, "explanation"));
    const int result = dialog.ShowDialog(*vm.GetParentWindow());
    // Rewritten every time: the entered text after OK, the empty text after closing.
    vm.SetStringToTopByString("input", dialog.GetInputText());
    vm.PushBool(UserInputDialogBase::IsAccepted(result));
    return 1;
}

int ConvertBmsonDataToBmsData(VirtualMachine& vm)
{
    const std::string outputFolder = PopString(vm);
    const std::string bmsonPath = PopString(vm);
    try {
        const auto data = BL::Bmson::Parser().Parse(bmsonPath);
        Core::BmsonConverter().ConvertToFileAndWave(*data, bmsonPath, outputFolder);
    } catch (const Exception& e) {
        vm.ThrowScriptError(e.GetMessage());
    }
    return 0;
}

} // namespace

void PushSubMenuClass(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, std::string(), nullptr);
    vm.NewNullSlotOfTopByString("Separator", true);
    NewFunctionSlotOfTop(vm, "constructor", SubMenuConstructor, 3, "xs.");
    vm.NewNullSlotOfTopByString("name");
    vm.NewNullSlotOfTopByString("items");
}

void PushUserInputDialogClass(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, std::string(), nullptr);
    NewFunctionSlotsOfTop(vm, {
        {"constructor", UserInputDialogConstructor, -1, "xss"},
        {"show_dialog", ShowDialog<UserInputDialog>, 1, "x"},
    });
    vm.NewNullSlotOfTopByString("title");
    vm.NewNullSlotOfTopByString("explanation");
    vm.NewNullSlotOfTopByString("input");
}

void PushUserInputDialogNumberClass(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, "UserInputDialog", nullptr);
    NewFunctionSlotOfTop(vm, "show_dialog", ShowDialog<UserInputDialogNumber>, 1, "x");
}

void PushUtilityTable(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewTable(vm);
    NewFunctionSlotOfTop(vm, "convert_bmson_data_to_bms_data", ConvertBmsonDataToBmsData, 3, ".ss");
}

} // namespace ScriptApi
} // namespace VELKARO
