// The script library of file and folder dialogs: the classes FileDialog (with Filter),
// OpenFileDialog, SaveFileDialog and FolderBrowserDialog.
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_folder_browser_dialog.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_window.h"

#include <memory>

namespace VySquirrel {

namespace {

// "All files (*.*)", the built-in Japanese text in Shift-JIS.
const char* const AllFilesDescription = "\x91\x53\x82\xC4\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B(*.*)";
const uint32_t OpenResultBufferSize = 33280;

// Pushes the member of this (the value at 1).
void PushMemberOfThis(VirtualMachine& vm, const std::string& name)
{
    vm.GetByStringAt(1, name);
}

// Sets the member of this to what the pusher pushes.
void SetMemberOfThis(VirtualMachine& vm, const std::string& name, VirtualMachine::Pusher value)
{
    StackKeeper keeper(vm);
    vm.GetNativeAPI().Push(1);
    vm.SetToTopByString(name, std::move(value));
}

// Calls the function for each element of the array at the top. Anything else fails with the
// engine's own error for a value that is no array: an array resized to its own size is unchanged.
void ForEachElementOfArrayAtTop(VirtualMachine& vm, const std::function<void()>& element)
{
    NativeAPI api = vm.GetNativeAPI();
    api.ArrayResize(-1, static_cast<int32_t>(api.GetSize(-1)));
    vm.ForEachElementOfArray([&] { api.Push(-1); }, [&](uint32_t) { element(); });
}

int ConstructFileDialog(VirtualMachine& vm)
{
    SetMemberOfThis(vm, "multiselect", [&] { vm.PushBool(false); });
    SetMemberOfThis(vm, "filters", [&] { vm.GetNativeAPI().NewArray(0); });
    return 0;
}

// (description, extensions): extensions is an array, or one pattern as a string.
int ConstructFilter(VirtualMachine& vm)
{
    NativeAPI api = vm.GetNativeAPI();
    if (vm.GetTypeOfTop() == ObjectType(OT_STRING)) {
        std::string pattern = vm.GetStringAt(-1);
        api.PopTop();
        api.NewArray(0);
        vm.ArrayAppendToTop([&] { vm.PushString(pattern); });
    }
    Object extensions = vm.GetObjectOfTop(true);
    api.PopTop();
    SetMemberOfThis(vm, "extensions", [&] { vm.PushObject(extensions); });
    std::string description = vm.GetStringAt(-1);
    api.PopTop();
    SetMemberOfThis(vm, "description", [&] { vm.PushString(description); });
    return 0;
}

void ReadFilters(VirtualMachine& vm, VyFileDialog& dialog)
{
    StackKeeper keeper(vm);
    PushMemberOfThis(vm, "filters");
    ForEachElementOfArrayAtTop(vm, [&] {
        VyFileDialog::Filter filter;
        {
            StackKeeper description(vm);
            vm.GetByStringFromTop("description");
            filter.SetDescription(vm.GetStringAt(-1));
        }
        StackKeeper extensions(vm);
        vm.GetByStringFromTop("extensions");
        ForEachElementOfArrayAtTop(vm, [&] { filter.GetPatterns().push_back(vm.GetStringAt(-1)); });
        dialog.GetFilters().push_back(filter);
    });
    if (dialog.GetFilters().empty()) {
        dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern(AllFilesDescription, "*.*"));
    }
}

// show_dialog of both file dialogs; the dialog lives for this call only.
VirtualMachine::NativeFunction ShowFileDialogOf(std::function<std::unique_ptr<VyFileDialog>()> make)
{
    return [make](VirtualMachine& vm) {
        std::unique_ptr<VyFileDialog> dialog = make();
        {
            StackKeeper keeper(vm);
            PushMemberOfThis(vm, "multiselect");
            dialog->SetAllowMultiSelect(vm.GetBoolAt(-1));
        }
        ReadFilters(vm, *dialog);
        bool chosen = dialog->ShowDialog(*vm.GetParentWindow());
        if (chosen) {
            const std::vector<std::string>& names = dialog->GetFileNames();
            // With several files there is no one name to give.
            std::string name = names.size() > 1 ? std::string() : dialog->GetFileName();
            SetMemberOfThis(vm, "file_name", [&] { vm.PushString(name); });
            SetMemberOfThis(vm, "file_names", [&] {
                vm.NewArrayOf<std::string>(names, [&](const std::string& path) { vm.PushString(path); });
            });
        }
        vm.PushBool(chosen);
        return 1;
    };
}

int ShowFolderBrowserDialog(VirtualMachine& vm)
{
    VyFolderBrowserDialog dialog;
    {
        StackKeeper keeper(vm);
        PushMemberOfThis(vm, "description");
        if (vm.GetTypeOfTop() == ObjectType(OT_STRING)) {
            dialog.SetTitle(vm.GetStringAt(-1));
        }
    }
    bool chosen = dialog.ShowDialogFor(*vm.GetParentWindow());
    if (chosen) {
        SetMemberOfThis(vm, "selected_path", [&] { vm.PushString(dialog.GetPath()); });
    }
    vm.PushBool(chosen);
    return 1;
}

// A new class, derived from the root slot base unless it is empty, with null data members.
void PushClass(VirtualMachine& vm, const std::string& base, const std::vector<const char*>& members)
{
    StackKeeper keeper(vm, 1);
    if (!base.empty()) {
        vm.GetByStringFromRootTable(base);
    }
    // Takes the base from the stack.
    vm.GetNativeAPI().NewClass(!base.empty());
    for (const char* member : members) {
        vm.NewNullSlotOfTopByString(member);
    }
}

} // namespace

void VirtualMachine::RegisterAdditionalLibrariesFileDialog()
{
    StackKeeper keeper(*this);
    NewSlotOfRootTableByString("FileDialog", [this] {
        PushClass(*this, "", {"multiselect", "filters", "file_name", "file_names"});
        NewStaticSlotOfTopByString("Filter", [this] {
            PushClass(*this, "", {"description", "extensions"});
            NewClosureSlotOfTopByString("constructor", ConstructFilter, 3, "xsa|s");
        });
        NewClosureSlotOfTopByString("constructor", ConstructFileDialog, 1, "x");
    });
    NewSlotOfRootTableByString("OpenFileDialog", [this] {
        PushClass(*this, "FileDialog", {});
        NewClosureSlotOfTopByString("show_dialog", ShowFileDialogOf([] {
            auto dialog = std::make_unique<VyOpenFileDialog>(OpenResultBufferSize);
            return std::unique_ptr<VyFileDialog>(std::move(dialog));
        }), 1, "x");
    });
    NewSlotOfRootTableByString("SaveFileDialog", [this] {
        PushClass(*this, "FileDialog", {});
        NewClosureSlotOfTopByString("show_dialog", ShowFileDialogOf([] {
            return std::unique_ptr<VyFileDialog>(std::make_unique<VySaveFileDialog>());
        }), 1, "x");
    });
    NewSlotOfRootTableByString("FolderBrowserDialog", [this] {
        PushClass(*this, "", {"description", "selected_path"});
        NewClosureSlotsOfTop({
            {"constructor", [](VirtualMachine&) { return 0; }, 1, "x"},
            {"show_dialog", ShowFolderBrowserDialog, 1, "x"},
        });
    });
}

} // namespace VySquirrel
