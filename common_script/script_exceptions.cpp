// Conversion errors as script instances, and the tables of the error levels and the
// normalisation kinds.
#include "common_script/script_api.h"
#include "common_script/script_builder.h"

#include "base/chart_convert_exception.h"
#include "common/error_level.h"
#include "core/convert_parameter.h"

namespace VELKARO {
namespace ScriptApi {

namespace {

// What every script instance of one conversion error points at: the error while it lives,
// null once it is gone. A script may keep an instance longer than the error; the instances
// of one error share the link, and the last of them frees it.
struct ExceptionLink {
    ConvertException* exception;
    int32_t instances;
};

SQUserPointer ConvertExceptionTag()
{
    return VySquirrel::GetTypeTagOf(typeid(ConvertException)).Get();
}

SQUserPointer BmsDescriptionExceptionTag()
{
    return VySquirrel::GetTypeTagOf(typeid(ConvertBmsDescriptionException)).Get();
}

void ReleaseLink(ExceptionLink* link)
{
    if (link && --link->instances == 0) {
        delete link;
    }
}

SQInteger LinkReleaseHook(SQUserPointer p, SQInteger)
{
    ReleaseLink(static_cast<ExceptionLink*>(p));
    return 0;
}

// The link of the instance at the index, or null when it has none or is of another class.
ExceptionLink* FindLink(VirtualMachine& vm, int32_t index)
{
    if (vm.GetNativeAPI().GetType(index) != VySquirrel::ObjectType(OT_INSTANCE)) {
        return nullptr;
    }
    try {
        return static_cast<ExceptionLink*>(vm.GetNativeAPI().GetInstanceUp(index, ConvertExceptionTag()));
    } catch (const VySquirrel::NativeAPIException&) {
        return nullptr;
    }
}

void ForgetDestroyedException(const ConvertException& exception, const VySquirrel::Object& scriptObject)
{
    VirtualMachine* vm = scriptObject.GetVirtualMachine();
    if (!vm) {
        // The machine and its instances are gone already.
        return;
    }
    VySquirrel::StackKeeper keeper(*vm);
    vm->PushObject(scriptObject);
    ExceptionLink* link = FindLink(*vm, -1);
    // A copy of the error holds the same instance; only the error itself ends the link.
    if (link && link->exception == &exception) {
        link->exception = nullptr;
    }
}

// Ties the instance (this, at 1) to the error and sets its message.
void BindInstance(VirtualMachine& vm, ConvertException& exception)
{
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    ExceptionLink* link = nullptr;
    if (const auto& previous = exception.GetScriptObject(); previous && previous->GetVirtualMachine() == &vm) {
        VySquirrel::StackKeeper keeper(vm);
        vm.PushObject(*previous);
        link = FindLink(vm, -1);
        if (link && link->exception != &exception) {
            link = nullptr;
        }
    }
    if (!link) {
        link = new ExceptionLink{&exception, 0};
    }
    ++link->instances;
    ExceptionLink* old = FindLink(vm, 1);
    api.SetInstanceUp(1, link);
    api.SetReleaseHook(1, LinkReleaseHook);
    ReleaseLink(old);
    exception.SetScriptObject(vm.GetObjectAt(1, true));
    vm.SetStringToTopByString("message", exception.GetMessage());
}

ConvertException* NativeException(SQUserPointer p)
{
    return static_cast<ConvertException*>(p);
}

int ConvertExceptionConstructor(VirtualMachine& vm)
{
    ConvertException* exception = NativeException(PopUserPointer(vm));
    if (!exception) {
        return ReturnScriptError(vm, "ConvertException: no conversion error was given");
    }
    BindInstance(vm, *exception);
    return 0;
}

int BmsDescriptionExceptionConstructor(VirtualMachine& vm)
{
    ConvertException* exception = NativeException(PopUserPointer(vm));
    if (!exception) {
        return ReturnScriptError(vm, "BmsDescriptionException: no conversion error was given");
    }
    BindInstance(vm, *exception);
    const auto& description = static_cast<const ConvertBmsDescriptionException&>(*exception);
    vm.SetIntegerToTopByString("line", description.GetRawLine().number);
    return 0;
}

// The error behind the instance at 1; a script error when it is gone or was never given.
ConvertException* LiveException(VirtualMachine& vm)
{
    auto* link = static_cast<ExceptionLink*>(vm.GetNativeAPI().GetInstanceUp(1, ConvertExceptionTag()));
    return link ? link->exception : nullptr;
}

const char* const GoneMessage = "ConvertException: the conversion error of this instance no longer exists";

int GetErrorLevel(VirtualMachine& vm)
{
    ConvertException* exception = LiveException(vm);
    if (!exception) {
        return ReturnScriptError(vm, GoneMessage);
    }
    vm.PushInteger(exception->GetErrorLevel());
    return 1;
}

int ResetErrorLevel(VirtualMachine& vm)
{
    const int32_t level = PopInteger(vm);
    ConvertException* exception = LiveException(vm);
    if (!exception) {
        return ReturnScriptError(vm, GoneMessage);
    }
    exception->SetErrorLevel(level);
    return 0;
}

int ErrorLevelToString(VirtualMachine& vm)
{
    vm.PushString(ErrorLevelMap::GetName(PopInteger(vm)).value_or(std::string()));
    return 1;
}

int NormalizeKindToString(VirtualMachine& vm)
{
    vm.PushString(Core::NormalizeKindNameTable::GetName(PopInteger(vm)).value_or(std::string()));
    return 1;
}

void CallExceptionClass(VirtualMachine& vm, const std::string& className, ConvertException& exception)
{
    vm.CallWithReturn([&] { vm.GetByStringFromRootTable(className); },
                      [&] {
                          vm.GetNativeAPI().PushRootTable();
                          vm.PushUserPointer(&exception);
                          return 2u;
                      });
}

} // namespace

void PushConvertExceptionClass(VirtualMachine& vm)
{
    ConvertException::SetDestructionObserver(ForgetDestroyedException);
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, std::string(), ConvertExceptionTag());
    vm.NewNullSlotOfTopByString("message");
    NewFunctionSlotsOfTop(vm, {
        {"constructor", ConvertExceptionConstructor, 2, "xp"},
        {"get_error_level", GetErrorLevel, 1, "x"},
        {"reset_error_level", ResetErrorLevel, 2, "xi"},
    });
}

void PushBmsDescriptionExceptionClass(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewClass(vm, "ConvertException", BmsDescriptionExceptionTag());
    NewFunctionSlotOfTop(vm, "constructor", BmsDescriptionExceptionConstructor, 2, "xp");
    vm.NewNullSlotOfTopByString("line");
}

void PushErrorLevelTable(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewTable(vm);
    for (const auto& [level, name] : ErrorLevelMap::GetPairs()) {
        vm.NewIntegerSlotOfTopByString(name, level);
    }
    NewFunctionSlotOfTop(vm, "error_level_to_string", ErrorLevelToString, 2, "ti");
}

void PushNormalizeKindTable(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewTable(vm);
    for (Core::NormalizeKind kind : {Core::NormalizeKind::Default, Core::NormalizeKind::None, Core::NormalizeKind::Peak,
                                     Core::NormalizeKind::Average, Core::NormalizeKind::Over}) {
        const int32_t value = static_cast<int32_t>(kind);
        vm.NewIntegerSlotOfTopByString(Core::NormalizeKindNameTable::GetName(value).value_or(std::string()), value);
    }
    NewFunctionSlotOfTop(vm, "normalize_kind_to_string", NormalizeKindToString, 2, "ti");
}

void CallConvertExceptionConstructorAndPushIt(VirtualMachine& vm, ConvertException& exception)
{
    CallExceptionClass(vm, "ConvertException", exception);
}

void CallBmsDescriptionExceptionConstructorAndPushIt(VirtualMachine& vm, ConvertBmsDescriptionException& exception)
{
    CallExceptionClass(vm, "BmsDescriptionException", exception);
}

} // namespace ScriptApi
} // namespace VELKARO
