/*
 * Builds native closures, classes and tables on the machine's stack and reads script parameters
 * from it. Every product body is wrapped so that it receives the machine's SquirrelVMBase at each
 * call. Parameters are read from the top down and popped one at a time, so a function reads its
 * last parameter first.
 */
#include "common_script/script_builder.h"
#include "common_script/squirrel_vm_base.h"

namespace VELKARO {
namespace ScriptApi {

namespace {

SquirrelVMBase::NativeFunction ProductClosure(Body body)
{
    // The body is moved into the wrapper, so each slot owns its own copy.
    return SquirrelVMBase::ConvertClosure([body = std::move(body)](SquirrelVMBase& base) { return body(base); });
}

} // namespace

void NewFunctionSlotOfTop(VirtualMachine& vm, const std::string& name, Body body, int32_t count,
                          const std::string& mask)
{
    vm.NewClosureSlotOfTopByString(name, ProductClosure(std::move(body)), count, mask);
}

void NewFunctionSlotsOfTop(VirtualMachine& vm, const std::vector<FunctionRow>& rows)
{
    for (const FunctionRow& row : rows) {
        // The rows are const, so each body is copied into its closure rather than moved.
        vm.NewClosureSlotOfTopByString(row.name, ProductClosure(row.body), row.parameterCount, row.typeMask,
                                       row.isStatic);
    }
}

void PushNewClass(VirtualMachine& vm, const std::string& baseName, SQUserPointer typeTag)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    if (!baseName.empty()) {
        // The base has to be on the stack before NewClass(true), which takes it as the new class's
        // base.
        vm.GetByStringFromRootTable(baseName);
    }
    api.NewClass(!baseName.empty());
    if (typeTag) {
        api.SetTypeTag(-1, typeTag);
    }
}

void PushNewTable(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    vm.GetNativeAPI().NewTable();
}

void CompleteParameters(VirtualMachine& vm, int32_t maxCount, const std::function<void(int32_t position)>& pushDefault)
{
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    const int32_t top = static_cast<int32_t>(api.GetTop());
    // Extra parameters are popped from the top, so the last ones passed are dropped.
    if (top > maxCount) {
        api.Pop(top - maxCount);
    }
    // For example, with maxCount 4 and a top of 2, pushDefault runs for positions 3 and 4, in that
    // order.
    for (int32_t position = top + 1; position <= maxCount; ++position) {
        pushDefault(position);
    }
}

std::string PopString(VirtualMachine& vm)
{
    // The value is read before the pop removes it from the stack.
    std::string text = vm.GetStringAt(-1);
    vm.GetNativeAPI().PopTop();
    return text;
}

int32_t PopInteger(VirtualMachine& vm)
{
    int32_t value = vm.GetIntegerAt(-1);
    vm.GetNativeAPI().PopTop();
    return value;
}

float PopFloat(VirtualMachine& vm)
{
    float value = vm.GetFloatAt(-1);
    vm.GetNativeAPI().PopTop();
    return value;
}

bool PopBool(VirtualMachine& vm)
{
    bool value = vm.GetBoolAt(-1);
    vm.GetNativeAPI().PopTop();
    return value;
}

SQUserPointer PopUserPointer(VirtualMachine& vm)
{
    SQUserPointer value = vm.GetUserPointerAt(-1);
    vm.GetNativeAPI().PopTop();
    return value;
}

bool IsTopNull(VirtualMachine& vm)
{
    return vm.GetTypeOfTop() == VySquirrel::ObjectType(OT_NULL);
}

bool PopOptionalString(VirtualMachine& vm, std::string& text)
{
    // A null is popped and text is left untouched; only a string overwrites it.
    if (IsTopNull(vm)) {
        vm.GetNativeAPI().PopTop();
        return false;
    }
    text = PopString(vm);
    return true;
}

void PopIntoMemberOfThis(VirtualMachine& vm, const std::string& name)
{
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    // The value is below the container and the key once both are pushed.
    vm.Set([&api] { api.Push(1); }, [&vm, &name] { vm.PushString(name); }, [&api] { api.Push(-3); });
    // This removes the caller's original value, which stays below the copies pushed for the set.
    api.PopTop();
}

int ReturnScriptError(VirtualMachine& vm, const std::string& message)
{
    // The result of ThrowError is returned so that a body can pass it straight back as its own
    // result.
    return static_cast<int>(vm.GetNativeAPI().ThrowError(message));
}

} // namespace ScriptApi
} // namespace VELKARO
