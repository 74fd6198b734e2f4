/*
 * Builds the scripts' Main table in the main Squirrel VM: the ConvertParameter, Entry and
 * Converter classes, two native functions and slots the scripts fill in. Native bodies take the
 * SquirrelVM itself, and ConvertClosure adapts them to the raw machine. Each Call…Constructor
 * method calls Main.<class> with a user pointer to a native object. That class's constructor pops
 * the pointer and then either copies fields into the instance (ConvertParameter) or binds the
 * instance to the object (Entry, Converter), which records the instance for later Push/Set calls.
 * InitializeForMainstay must therefore run before any of those calls.
 */
#include "dialogs/main_squirrel_vm.h"

#include "base/bms_data.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "core/output_file_template.h"
#include "common/exception.h"
#include "common_script/script_builder.h"
#include "dialogs/entry.h"
#include "vyl/vy_string.h"

#include <cctype>
#include <memory>

namespace VELKARO {
namespace Mainstay {

namespace {

const char* const SourceName = "dialogs\\main_squirrel_vm";

// Instances of the script class built with this tag are tied to the native type.
SQUserPointer ConvertParameterTag()
{
    return VySquirrel::GetTypeTagOf(typeid(Core::ConvertParameter)).Get();
}

// An entry instance holds a copy of the entry's link, freed with the instance.
using EntryHolder = ScriptApi::InstanceHolder<Entry*>;

// ConverterOfThis checks the instance's up pointer against this tag.
SQUserPointer ConverterTag()
{
    return VySquirrel::GetTypeTagOf(typeid(Core::Converter)).Get();
}

// The entry of the instance at the index; a script error once the entry is gone.
Entry& EntryAt(SquirrelVM& vm, int32_t index)
{
    // The same text serves when the instance holds no link and when the link's entry has been
    // destroyed.
    const char* const gone = "Entry: the entry of this instance no longer exists";
    const Entry::Link& link = EntryHolder::Get(vm, index, gone);
    // The entry's destructor nulls the shared pointee, so a script that kept an instance gets a
    // script error here instead of a dangling entry.
    if (!*link) {
        vm.ThrowScriptError(gone);
    }
    return **link;
}

Core::Converter& ConverterOfThis(SquirrelVM& vm)
{
    // Index 1 is this; the pointer is null unless ConverterConstructor stored a converter on this
    // instance.
    auto* converter = static_cast<Core::Converter*>(vm.GetNativeAPI().GetInstanceUp(1, ConverterTag()));
    if (!converter) {
        vm.ThrowScriptError("Converter: this instance has no conversion");
    }
    return *converter;
}

// "ReadAsUTF8" -> "read_as_utf8": an underscore where a capital follows a small letter.
std::string SlotNameOfKey(const char* key)
{
    std::string name;
    for (const char* c = key; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // A capital only splits after a small letter, so a run of capitals stays together:
        // "UTF8Name" gives "utf8name" (N follows 8, not a small letter), and "OutputLog" gives
        // "output_log".
        if (std::isupper(byte) && c != key && std::islower(static_cast<unsigned char>(c[-1]))) {
            name += '_';
        }
        name += static_cast<char>(std::tolower(byte));
    }
    return name;
}

const std::vector<std::string>& ParameterSlotNames()
{
    // Built once on first use. input_file_path leads because ConvertParameterConstructor sets it
    // apart from the visited fields.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all{"input_file_path"};
        Core::ConvertParameter().VisitFields(
            [&all](const char* key, const Core::ConvertParameter::FieldValue&) { all.push_back(SlotNameOfKey(key)); });
        return all;
    }();
    return names;
}

// Lets std::visit below take one lambda per alternative of FieldValue; the deduction guide lets
// the braces name the type.
template <class... T>
struct Overloaded : T... {
    using T::operator()...;
};
template <class... T>
Overloaded(T...) -> Overloaded<T...>;

// Stack on entry: this at 1, the user pointer at the top (mask "xp"). After the pop this is on
// top, so every Set…ToTopByString writes an instance slot. Doubles are narrowed to float, and
// returning 0 leaves the instance as the constructor's result.
int ConvertParameterConstructor(SquirrelVM& vm)
{
    // A snapshot: the instance keeps no link to the set, which may be gone right after.
    const auto* parameter = static_cast<const Core::ConvertParameter*>(vm.GetUserPointerAt(-1));
    vm.GetNativeAPI().PopTop();
    if (!parameter) {
        vm.ThrowScriptError("ConvertParameter: no parameter set was given");
    }
    vm.SetStringToTopByString("input_file_path", parameter->input_file_path);
    parameter->VisitFields([&vm](const char* key, const Core::ConvertParameter::FieldValue& value) {
        const std::string name = SlotNameOfKey(key);
        std::visit(Overloaded{
                       [&](const std::string& text) { vm.SetStringToTopByString(name, text); },
                       [&](bool flag) { vm.SetBooleanToTopByString(name, flag); },
                       [&](int32_t number) { vm.SetIntegerToTopByString(name, number); },
                       [&](double number) { vm.SetFloatToTopByString(name, static_cast<float>(number)); },
                   },
                   value);
    });
    return 0;
}

int EntryConstructor(SquirrelVM& vm)
{
    // Pops the pointer, leaving this on top for the path slot below.
    auto* entry = static_cast<Entry*>(vm.GetUserPointerAt(-1));
    vm.GetNativeAPI().PopTop();
    if (!entry) {
        vm.ThrowScriptError("Entry: no entry was given");
    }
    // The instance's holder keeps its own copy of the shared link, and the entry keeps the
    // instance, which PushScriptObjectOf needs later.
    EntryHolder::Set(vm, entry->GetLink());
    entry->SetScriptObject(vm.GetObjectAt(1, true));
    vm.SetStringToTopByString("path", entry->GetPath());
    return 0;
}

// A static two-entry compare: index 1 is the class or environment, 2 and 3 are entries, and the
// pushed result compares a's path with b's. Both entries must still exist.
int EntryCompare(SquirrelVM& vm)
{
    const Entry& b = EntryAt(vm, 3);
    const Entry& a = EntryAt(vm, 2);
    vm.PushInteger(VyString::Compare(a.GetPath(), b.GetPath()));
    return 1;
}

void SetBmsDataOfThis(SquirrelVM& vm, const Entry& entry)
{
    // Writes the slot of the value on top, the this instance in both callers below.
    vm.SetToTopByString("bms_data", [&] { vm.CallBmsDataConstructorAndPushIt(entry.GetBmsData()); });
}

int EntryParseAsBmsData(SquirrelVM& vm)
{
    // Always reparses, so a changed file is read again and bms_data gets a new instance.
    Entry& entry = EntryAt(vm, 1);
    entry.ParseBmsData();
    SetBmsDataOfThis(vm, entry);
    return 0;
}

int EntryParseAsBmsDataOnce(SquirrelVM& vm)
{
    {
        // The keeper drops the fetched slot value, so this is back on top for SetBmsDataOfThis.
        VySquirrel::StackKeeper keeper(vm);
        vm.GetByStringAt(1, "bms_data");
        if (vm.GetTypeOfTop() != VySquirrel::ObjectType(OT_NULL)) {
            return 0;
        }
    }
    Entry& entry = EntryAt(vm, 1);
    // The slot may be null while the entry already has a chart; then that chart is reused, not
    // parsed again.
    entry.ParseIfNeeded();
    SetBmsDataOfThis(vm, entry);
    return 0;
}

int EntryGetIndividualParameter(SquirrelVM& vm)
{
    const Entry& entry = EntryAt(vm, 1);
    // Null when the entry has no set of its own; otherwise each call builds a new snapshot
    // instance.
    if (!entry.GetIndividualParameter()) {
        vm.GetNativeAPI().PushNull();
        return 1;
    }
    vm.CallConvertParameterConstructorAndPushIt(*entry.GetIndividualParameter());
    return 1;
}

int GetCommonParameter(SquirrelVM& vm)
{
    if (!vm.GetCommonParameter()) {
        vm.GetNativeAPI().PushNull();
        return 1;
    }
    vm.CallConvertParameterConstructorAndPushIt(*vm.GetCommonParameter());
    return 1;
}

int TranslateTemplatePath(SquirrelVM& vm)
{
    // Mask ".ssbx": template at 2, input path at 3, the bool at 4, the BmsData instance at 5, so
    // the arguments are popped from the last one back. The shared_ptr keeps the chart alive
    // through the call.
    const std::shared_ptr<BL::BmsData> data = ScriptApi::InstanceHolder<BL::BmsData>::Get(
        vm, -1, "translate_template_path: the BmsData instance holds no chart");
    vm.GetNativeAPI().PopTop();
    const bool outputAsOgg = vm.GetBoolAt(-1);
    vm.GetNativeAPI().PopTop();
    const std::string inputPath = vm.GetStringAt(-1);
    vm.GetNativeAPI().PopTop();
    const std::string templateText = vm.GetStringAt(-1);
    vm.GetNativeAPI().PopTop();
    vm.PushString(Core::TranslateTemplatePath(templateText, inputPath, outputAsOgg, data.get()));
    return 1;
}

int ConverterConstructor(SquirrelVM& vm)
{
    auto* converter = static_cast<Core::Converter*>(vm.GetUserPointerAt(-1));
    vm.GetNativeAPI().PopTop();
    if (!converter) {
        vm.ThrowScriptError("Converter: no conversion was given");
    }
    // This binding is what ConverterOfThis and get_processing_time read.
    vm.GetNativeAPI().SetInstanceUp(1, converter);
    converter->GetScriptObject() = vm.GetObjectAt(1, true);
    // parameter is a snapshot taken here; bms_data and output_file_path stay null until the
    // Set…ToConverterObject methods fill them.
    vm.SetToTopByString("parameter",
                        [&] { vm.CallConvertParameterConstructorAndPushIt(converter->GetConvertParameter()); });
    return 0;
}

int ConverterGetProcessingTime(SquirrelVM& vm)
{
    // Elapsed seconds are narrowed to float for Squirrel.
    vm.PushFloat(static_cast<float>(ConverterOfThis(vm).GetElapsedSeconds()));
    return 1;
}

// One native function of Main as a row: name, body, parameter check, static or not.
SquirrelVM::ClosureRow Row(const char* name, int (*body)(SquirrelVM&), int32_t count, const char* mask,
                           bool isStatic = false)
{
    // count includes this; the mask is Squirrel's per-parameter type check: "." anything, "x"
    // instance, "p" user pointer, "s" string, "b" bool.
    return {name, SquirrelVM::ConvertClosure(body), count, mask, isStatic};
}

void PushNewClass(SquirrelVM& vm, SQUserPointer tag)
{
    // The 1 keeps the new class pushed; each Push… helper here leaves exactly the value it built.
    VySquirrel::StackKeeper keeper(vm, 1);
    vm.GetNativeAPI().NewClass(false);
    vm.GetNativeAPI().SetTypeTag(-1, tag);
}

void PushConvertParameterClass(SquirrelVM& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, ConvertParameterTag());
    vm.NewClosureSlotOfTopByString("constructor", SquirrelVM::ConvertClosure(ConvertParameterConstructor), 2, "xp");
    // Squirrel instances cannot add slots, so every slot the constructor sets is declared null on
    // the class first.
    for (const std::string& name : ParameterSlotNames()) {
        vm.NewNullSlotOfTopByString(name);
    }
}

void PushEntryClass(SquirrelVM& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, EntryHolder::Tag());
    // compare is static, with this plus two entries; the other methods take only this.
    vm.NewClosureSlotsOfTop({
        Row("compare", EntryCompare, 3, ".xx", true),
        Row("constructor", EntryConstructor, 2, "xp"),
        Row("parse_as_bms_data", EntryParseAsBmsData, 1, "x"),
        Row("parse_as_bms_data_once", EntryParseAsBmsDataOnce, 1, "x"),
        Row("get_individual_parameter", EntryGetIndividualParameter, 1, "x"),
    });
    vm.NewNullSlotOfTopByString("path");
    vm.NewNullSlotOfTopByString("bms_data");
}

void PushConverterClass(SquirrelVM& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, ConverterTag());
    vm.NewClosureSlotsOfTop({
        Row("constructor", ConverterConstructor, 2, "xp"),
        Row("get_processing_time", ConverterGetProcessingTime, 1, "x"),
    });
    vm.NewNullSlotOfTopByString("parameter");
    vm.NewNullSlotOfTopByString("bms_data");
    vm.NewNullSlotOfTopByString("output_file_path");
}

void PushEmptyArray(SquirrelVM& vm)
{
    vm.GetNativeAPI().NewArray(0);
}

void PushRootSubMenu(SquirrelVM& vm)
{
    // Calls the root SubMenu with the root table as this, an empty string and an empty array (3
    // values), so SubMenu must already be in the root table when InitializeForMainstay runs.
    vm.CallWithReturn([&] { vm.GetByStringFromRootTable("SubMenu"); },
                      [&] {
                          vm.GetNativeAPI().PushRootTable();
                          vm.PushString(std::string());
                          PushEmptyArray(vm);
                          return 3u;
                      });
}

void PushCallbackTable(SquirrelVM& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    vm.GetNativeAPI().NewTable();
    // One null slot per hook name, so scripts assign their hooks to existing keys.
    for (const SquirrelVM::TagName* tag : SquirrelVM::TagName::All()) {
        vm.NewNullSlotOfTopByString(tag->Get());
    }
}

// Calls the class found by the path with this = the root table and the native object.
void CallClassWithPointer(SquirrelVM& vm, const char* className, const void* native)
{
    // Calling Main.<class> makes an instance: the root table is passed as this, and the user
    // pointer is the value the constructor reads at -1. The instance is left on the stack.
    vm.CallWithReturn([&] { vm.GetByStringPathFromRootTable({"Main", className}); },
                      [&] {
                          vm.GetNativeAPI().PushRootTable();
                          vm.PushUserPointer(const_cast<void*>(native));
                          return 2u;
                      });
}

} // namespace

const char* const SquirrelVM::ClassScriptName = "velkaro.class.nut";

SquirrelVM::SquirrelVM(VyWindow* owner) : SquirrelVMBase(owner) {}

SquirrelVM::~SquirrelVM() = default;

SquirrelVM::NativeFunction SquirrelVM::ConvertClosure(MainstayFunction function)
{
    // Throws InternalException when the machine is not this kind of VM.
    return [function = std::move(function)](VySquirrel::VirtualMachine& machine) {
        auto* vm = dynamic_cast<SquirrelVM*>(SquirrelVMBase::FromVirtualMachine(machine));
        if (!vm) {
            throw InternalException(SourceName, __LINE__);
        }
        return function(*vm);
    };
}

void SquirrelVM::InitializeForMainstay()
{
    // Main is created first and then fetched, so the slots below go into it; the keeper pops it at
    // the end.
    NewSlotOfRootTableByString("Main", [this] { GetNativeAPI().NewTable(); });
    VySquirrel::StackKeeper keeper(*this);
    GetByStringFromRootTable("Main");
    NewSlotOfTopByString("ConvertParameter", [this] { PushConvertParameterClass(*this); });
    NewSlotOfTopByString("Entry", [this] { PushEntryClass(*this); });
    NewClosureSlotsOfTop({
        Row("get_common_parameter", Mainstay::GetCommonParameter, 1, "."),
        Row("translate_template_path", TranslateTemplatePath, 5, ".ssbx"),
    });
    NewSlotOfTopByString("column_groups", [this] { PushEmptyArray(*this); });
    NewSlotOfTopByString("entry_dialog_list_items", [this] { PushEmptyArray(*this); });
    NewSlotOfTopByString("entry_processors", [this] { PushRootSubMenu(*this); });
    NewNullSlotOfTopByString("first_column");
    NewSlotOfTopByString("callback_table", [this] { PushCallbackTable(*this); });
    NewSlotOfTopByString("Converter", [this] { PushConverterClass(*this); });
}

void SquirrelVM::CallConvertParameterConstructorAndPushIt(const Core::ConvertParameter& parameter)
{
    // No keeper: the caller gets the new instance on top.
    CallClassWithPointer(*this, "ConvertParameter", &parameter);
}

void SquirrelVM::CallEntryConstructorAndPushIt(Entry* entry)
{
    // The instance is dropped from the stack; the entry keeps it through SetScriptObject.
    VySquirrel::StackKeeper keeper(*this);
    CallClassWithPointer(*this, "Entry", entry);
}

void SquirrelVM::CallConverterConstructor(Core::Converter& converter)
{
    VySquirrel::StackKeeper keeper(*this);
    CallClassWithPointer(*this, "Converter", &converter);
}

void SquirrelVM::PushScriptObjectOf(Entry* entry, const char* operation)
{
    const auto& object = entry->GetScriptObject();
    // An instance is refused when it is missing or belongs to another machine, for example one
    // left over from an earlier VM.
    if (!object || object->GetVirtualMachine() != this) {
        throw VySquirrel::RuntimeException(std::string(operation) + ": the entry has no script instance", {});
    }
    PushObject(*object);
}

void SquirrelVM::PushScriptObjectOf(Core::Converter& converter, const char* operation)
{
    const auto& object = converter.GetScriptObject();
    if (!object || object->GetVirtualMachine() != this) {
        throw VySquirrel::RuntimeException(std::string(operation) + ": the converter has no script instance", {});
    }
    PushObject(*object);
}

void SquirrelVM::CallParseAsBmsData(Entry* entry)
{
    VySquirrel::StackKeeper keeper(*this);
    PushScriptObjectOf(entry, "parse_as_bms_data");
    // Calls the method found on the instance, with the instance as this.
    CallObjectOfGetByStringFromTopWithoutReturn("parse_as_bms_data", [this](VySquirrel::Object target) {
        PushObject(target);
        return 1u;
    });
}

void SquirrelVM::CallParseAsBmsDataOnce(Entry* entry)
{
    VySquirrel::StackKeeper keeper(*this);
    PushScriptObjectOf(entry, "parse_as_bms_data_once");
    CallObjectOfGetByStringFromTopWithoutReturn("parse_as_bms_data_once", [this](VySquirrel::Object target) {
        PushObject(target);
        return 1u;
    });
}

void SquirrelVM::SetBmsDataToConverterObject(Core::Converter& converter)
{
    VySquirrel::StackKeeper keeper(*this);
    PushScriptObjectOf(converter, "SetBmsDataToConverterObject");
    // Each call puts a new BmsData instance for the converter's current chart into the instance's
    // bms_data.
    SetToTopByString("bms_data", [&] { CallBmsDataConstructorAndPushIt(converter.GetBmsData()); });
}

void SquirrelVM::SetOutputFilePathToConverterObject(Core::Converter& converter)
{
    VySquirrel::StackKeeper keeper(*this);
    PushScriptObjectOf(converter, "SetOutputFilePathToConverterObject");
    SetStringToTopByString("output_file_path", converter.GetOutputFilePath());
}

} // namespace Mainstay
} // namespace VELKARO
