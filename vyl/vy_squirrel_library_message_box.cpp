// The script library MessageBox: the box's constants and one function per button set.
#include "vyl/vy_message_box.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_window.h"

#include <utility>
#include <vector>

namespace VySquirrel {

namespace {

using Constants = std::vector<std::pair<const char*, int32_t>>;

// Windows defines several of these names with the same flag value: Exclamation and Warning,
// Information and Asterisk, and Stop, Error and Hand.
const Constants Icons = {
    {"None", 0},          {"Exclamation", MB_ICONEXCLAMATION}, {"Warning", MB_ICONWARNING},
    {"Information", MB_ICONINFORMATION}, {"Asterisk", MB_ICONASTERISK}, {"Question", MB_ICONQUESTION},
    {"Stop", MB_ICONSTOP}, {"Error", MB_ICONERROR},           {"Hand", MB_ICONHAND},
};

const Constants DefaultButtons = {
    {"First", MB_DEFBUTTON1}, {"Second", MB_DEFBUTTON2}, {"Third", MB_DEFBUTTON3}, {"Fourth", MB_DEFBUTTON4},
};

// These are the values the show functions return, so a script compares a function's result with
// MessageBox.Result entries.
const Constants Results = {
    {"Abort", IDABORT}, {"Cancel", IDCANCEL}, {"Ignore", IDIGNORE}, {"No", IDNO},
    {"Ok", IDOK},       {"Retry", IDRETRY},   {"Yes", IDYES},
};

// Each entry becomes a script function of that name. Its flag is the button set that VyMessageBox
// is built with.
const Constants ButtonSets = {
    {"Ok", MB_OK},
    {"OkCancel", MB_OKCANCEL},
    {"RetryCancel", MB_RETRYCANCEL},
    {"YesNo", MB_YESNO},
    {"YesNoCancel", MB_YESNOCANCEL},
    {"AbortRetryIgnore", MB_ABORTRETRYIGNORE},
};

void PushConstantTable(VirtualMachine& vm, const Constants& constants)
{
    // This keeper keeps one value above its entry height, so the new table stays pushed for the
    // slot that takes it.
    StackKeeper keeper(vm, 1);
    vm.GetNativeAPI().NewTable();
    for (const auto& constant : constants) {
        vm.NewIntegerSlotOfTopByString(constant.first, constant.second);
    }
}

// (text, caption, flags): the pressed button, 0 when the box could not be shown.
VirtualMachine::NativeFunction ShowBoxWith(int32_t buttonSet)
{
    return [buttonSet](VirtualMachine& vm) {
        NativeAPI api = vm.GetNativeAPI();
        // The arguments are popped last first: flags, then caption, then text. The parameter check
        // "tssi" has already fixed their types.
        int32_t flags = vm.GetIntegerAt(-1);
        api.PopTop();
        std::string caption = vm.GetStringAt(-1);
        api.PopTop();
        std::string text = vm.GetStringAt(-1);
        api.PopTop();
        VyMessageBox box(buttonSet, text, caption, flags);
        vm.PushInteger(box.ShowFor(*vm.GetParentWindow()));
        return 1;
    };
}

} // namespace

void VirtualMachine::RegisterAdditionalLibrariesMessageBox()
{
    StackKeeper keeper(*this);
    NewSlotOfRootTableByString("MessageBox", [this] {
        StackKeeper table(*this, 1);
        GetNativeAPI().NewTable();
        NewSlotOfTopByString("Icon", [this] { PushConstantTable(*this, Icons); });
        NewSlotOfTopByString("DefaultButton", [this] { PushConstantTable(*this, DefaultButtons); });
        NewSlotOfTopByString("Result", [this] { PushConstantTable(*this, Results); });
        for (const auto& buttonSet : ButtonSets) {
            // The count of 4 includes the MessageBox table itself, which is the first "t" of the
            // mask.
            NewClosureSlotOfTopByString(buttonSet.first, ShowBoxWith(buttonSet.second), 4, "tssi");
        }
    });
}

} // namespace VySquirrel
