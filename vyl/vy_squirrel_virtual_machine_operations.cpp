// Slots, reads, calls and script runs. Every operation restores the stack top it found (plus the
// values it is meant to leave), also when it throws.
#include "vyl/vy_squirrel_virtual_machine.h"

namespace VySquirrel {

// Duplicates whatever is on top when the pusher runs; as the first pusher of NewSlot or Set, that
// is the caller's top value.
VirtualMachine::Pusher VirtualMachine::TopCopy()
{
    return [this] { GetNativeAPI().Push(-1); };
}

VirtualMachine::Pusher VirtualMachine::RootTable()
{
    return [this] { GetNativeAPI().PushRootTable(); };
}

// Copies text into the pusher, so it stays valid after the caller's string is gone.
VirtualMachine::Pusher VirtualMachine::StringValue(const std::string& text)
{
    return [this, text] { GetNativeAPI().PushString(text); };
}

// After the three pushers, the container is at -3, the key at -2 and the value at -1. The keeper
// then trims back to the entry top, dropping the container copy and anything left over, so the
// caller's stack is unchanged.
void VirtualMachine::NewSlot(Pusher container, Pusher key, Pusher value, bool isStatic)
{
    StackKeeper keeper(*this);
    NativeAPI api = GetNativeAPI();
    container();
    ObjectType type = api.GetType(-1);
    // The type is checked before key and value are pushed, so a container without slots fails
    // early; the keeper still removes the pushed container.
    if (!type.HasSlot()) {
        throw ObjectHasNotSlotException(type);
    }
    key();
    value();
    api.NewSlot(-3, isStatic);
}

void VirtualMachine::NewSlotOfRootTable(Pusher key, Pusher value)
{
    NewSlot(RootTable(), std::move(key), std::move(value), false);
}

void VirtualMachine::NewSlotOfRootTableByString(const std::string& name, Pusher value)
{
    NewSlot(RootTable(), StringValue(name), std::move(value), false);
}

void VirtualMachine::NewSlotOfTop(Pusher key, Pusher value, bool isStatic)
{
    NewSlot(TopCopy(), std::move(key), std::move(value), isStatic);
}

void VirtualMachine::NewSlotOfTopByString(const std::string& name, Pusher value, bool isStatic)
{
    NewSlot(TopCopy(), StringValue(name), std::move(value), isStatic);
}

void VirtualMachine::NewStaticSlotOfTopByString(const std::string& name, Pusher value)
{
    NewSlotOfTopByString(name, std::move(value), true);
}

void VirtualMachine::NewStringSlotOfTopByString(const std::string& name, const std::string& text, bool isStatic)
{
    NewSlotOfTopByString(name, StringValue(text), isStatic);
}

void VirtualMachine::NewIntegerSlotOfTopByString(const std::string& name, int32_t value, bool isStatic)
{
    // The value is captured by copy because the pusher runs later, inside NewSlot.
    NewSlotOfTopByString(name, [this, value] { PushInteger(value); }, isStatic);
}

void VirtualMachine::NewFloatSlotOfTopByString(const std::string& name, float value, bool isStatic)
{
    NewSlotOfTopByString(name, [this, value] { PushFloat(value); }, isStatic);
}

void VirtualMachine::NewBooleanSlotOfTopByString(const std::string& name, bool value, bool isStatic)
{
    NewSlotOfTopByString(name, [this, value] { PushBool(value); }, isStatic);
}

void VirtualMachine::NewNullSlotOfTopByString(const std::string& name, bool isStatic)
{
    NewSlotOfTopByString(name, [this] { GetNativeAPI().PushNull(); }, isStatic);
}

// Same stack layout as NewSlot, but with no check of the container's type beforehand.
void VirtualMachine::Set(Pusher container, Pusher key, Pusher value)
{
    StackKeeper keeper(*this);
    container();
    key();
    value();
    GetNativeAPI().Set(-3);
}

void VirtualMachine::SetToTop(Pusher key, Pusher value)
{
    Set(TopCopy(), std::move(key), std::move(value));
}

void VirtualMachine::SetToTopByString(const std::string& name, Pusher value)
{
    Set(TopCopy(), StringValue(name), std::move(value));
}

void VirtualMachine::SetStringToTopByString(const std::string& name, const std::string& text)
{
    SetToTopByString(name, StringValue(text));
}

void VirtualMachine::SetIntegerToTopByString(const std::string& name, int32_t value)
{
    SetToTopByString(name, [this, value] { PushInteger(value); });
}

void VirtualMachine::SetFloatToTopByString(const std::string& name, float value)
{
    SetToTopByString(name, [this, value] { PushFloat(value); });
}

void VirtualMachine::SetBooleanToTopByString(const std::string& name, bool value)
{
    SetToTopByString(name, [this, value] { PushBool(value); });
}

// Leaves exactly one value. With the caller's top T, the stack goes T,C and then T,C,K. Get
// replaces the key with the looked-up value, giving T,C,V, and Remove(-2) drops the container to
// leave T,V.
void VirtualMachine::Get(Pusher container, Pusher key)
{
    StackKeeper keeper(*this, 1);
    NativeAPI api = GetNativeAPI();
    container();
    key();
    api.Get(-2);
    api.Remove(-2);
}

void VirtualMachine::GetByString(Pusher container, const std::string& name)
{
    Get(std::move(container), StringValue(name));
}

void VirtualMachine::GetByInteger(Pusher container, int32_t index)
{
    Get(std::move(container), [this, index] { PushInteger(index); });
}

void VirtualMachine::GetFromRootTable(Pusher key)
{
    Get(RootTable(), std::move(key));
}

void VirtualMachine::GetByStringFromRootTable(const std::string& name)
{
    Get(RootTable(), StringValue(name));
}

// Leaves the value above the container rather than replacing it, and has no keeper. The caller's
// index is adjusted by one because the key now sits on top, so -1 still names the container the
// caller meant.
void VirtualMachine::GetByStringAt(int32_t stackIndex, const std::string& name)
{
    NativeAPI api = GetNativeAPI();
    api.PushString(name);
    try {
        api.Get(AdjustIndex(stackIndex, 1));
    } catch (const NativeAPIException&) {
        // sq_get has taken the key; the stack is as it was on entry.
        throw GetOperationException("string : " + name);
    }
}

void VirtualMachine::GetByIntegerAt(int32_t stackIndex, int32_t index)
{
    NativeAPI api = GetNativeAPI();
    api.PushInteger(index);
    try {
        api.Get(AdjustIndex(stackIndex, 1));
    } catch (const NativeAPIException&) {
        throw GetOperationException("integer : " + std::to_string(index));
    }
}

void VirtualMachine::GetByStringFromTop(const std::string& name)
{
    GetByStringAt(-1, name);
}

void VirtualMachine::GetByIntegerFromTop(int32_t index)
{
    GetByIntegerAt(-1, index);
}

// Each step looks up the next name in the value on top and removes the previous container below
// it, so exactly one value remains. For {"a","b"}, the stack goes root, then root.a, then
// root.a.b.
void VirtualMachine::GetByStringPathFromRootTable(const std::vector<std::string>& names)
{
    NativeAPI api = GetNativeAPI();
    api.PushRootTable();
    for (const std::string& name : names) {
        GetByStringAt(-1, name);
        api.Remove(-2);
    }
}

// Converts the top value; ToString pushes the result, which is copied into a std::string before
// the keeper pops it.
std::string VirtualMachine::ToStringOf()
{
    StackKeeper keeper(*this);
    NativeAPI api = GetNativeAPI();
    api.ToString(-1);
    return api.GetString(-1);
}

bool VirtualMachine::InstanceOf(Pusher classPusher, Pusher instancePusher)
{
    StackKeeper keeper(*this);
    classPusher();
    instancePusher();
    return GetNativeAPI().InstanceOf();
}

bool VirtualMachine::InstanceAtTopOf(Pusher classPusher)
{
    // When this pusher runs, the class is already on top, so the caller's top value is at -2.
    return InstanceOf(std::move(classPusher), [this] { GetNativeAPI().Push(-2); });
}

ObjectType VirtualMachine::GetTypeOfTop()
{
    return GetNativeAPI().GetType(-1);
}

Object VirtualMachine::GetObjectAt(int32_t stackIndex, bool hold)
{
    return Object(GetNativeAPI().GetStackObj(stackIndex), this, hold);
}

Object VirtualMachine::GetObjectOfTop(bool hold)
{
    return GetObjectAt(-1, hold);
}

Object VirtualMachine::GetNullObject(bool hold)
{
    HSQOBJECT null;
    // A reset handle is the null object; hold is passed through as it is for stack objects.
    NativeAPI::ResetObject(null);
    return Object(null, this, hold);
}

void VirtualMachine::PushObject(const Object& object)
{
    // An object handle only means something in the machine that made it, so a mismatch, or a
    // machine already gone, is refused before the stack is touched.
    if (object.GetVirtualMachine() != this) {
        throw NativeAPIException("sq_pushobject", object.GetVirtualMachine()
                                                      ? "the object belongs to another virtual machine"
                                                      : "the object's virtual machine no longer exists");
    }
    GetNativeAPI().PushObject(object.GetHandle());
}

void VirtualMachine::PushInteger(int32_t value)
{
    GetNativeAPI().PushInteger(value);
}

void VirtualMachine::PushFloat(float value)
{
    GetNativeAPI().PushFloat(value);
}

void VirtualMachine::PushString(const std::string& text)
{
    GetNativeAPI().PushString(text);
}

void VirtualMachine::PushBool(bool value)
{
    GetNativeAPI().PushBool(value);
}

void VirtualMachine::PushUserPointer(SQUserPointer p)
{
    GetNativeAPI().PushUserPointer(p);
}

int32_t VirtualMachine::GetIntegerAt(int32_t stackIndex)
{
    return GetNativeAPI().GetInteger(stackIndex);
}

float VirtualMachine::GetFloatAt(int32_t stackIndex)
{
    return GetNativeAPI().GetFloat(stackIndex);
}

std::string VirtualMachine::GetStringAt(int32_t stackIndex)
{
    return GetNativeAPI().GetString(stackIndex);
}

bool VirtualMachine::GetBoolAt(int32_t stackIndex)
{
    return GetNativeAPI().GetBool(stackIndex);
}

SQUserPointer VirtualMachine::GetUserPointerAt(int32_t stackIndex)
{
    return GetNativeAPI().GetUserPointer(stackIndex);
}

void VirtualMachine::PushByFunction(Pusher pusher)
{
    NativeAPI api = GetNativeAPI();
    SQInteger top = api.GetTop();
    pusher();
    // Removes the values below the newest until exactly one value more than on entry remains. From
    // top 3, a pusher that leaves top 6 has two values removed, leaving top 4. A pusher that
    // pushes nothing is left as it is.
    while (api.GetTop() > top + 1) {
        api.Remove(-2);
    }
}

void VirtualMachine::Call(Pusher closure, ArgumentPusher arguments, bool keepReturnValue)
{
    // Keeps one value above the entry top when a return is wanted, otherwise none.
    StackKeeper keeper(*this, keepReturnValue ? 1 : 0);
    NativeAPI api = GetNativeAPI();
    closure();
    // The count includes the environment (this), which the argument pusher pushes first.
    uint32_t count = arguments();
    try {
        api.Call(static_cast<int32_t>(count), keepReturnValue, true);
    } catch (const NativeAPIException&) {
        // A failed call usually has a captured script error; it is thrown as CompilerException or
        // RuntimeException, and otherwise the native exception propagates.
        RethrowCapturedError();
        throw;
    }
    // The closure stays under the return value, so removing -2 leaves just the result.
    if (keepReturnValue) {
        api.Remove(-2);
    }
}

void VirtualMachine::CallWithReturn(Pusher closure, ArgumentPusher arguments)
{
    Call(std::move(closure), std::move(arguments), true);
}

void VirtualMachine::CallWithoutReturn(Pusher closure, ArgumentPusher arguments)
{
    Call(std::move(closure), std::move(arguments), false);
}

void VirtualMachine::CallObjectOfGetByStringFromTop(const std::string& name, std::function<uint32_t(Object)> arguments,
                                                    bool keepReturnValue)
{
    // Taken before Call pushes anything, while the target is still on top. The lambdas capture it
    // and name by reference, which holds because Call runs them before it returns.
    Object target = GetObjectOfTop(true);
    Call(
        [this, &target, &name] {
            PushObject(target);
            GetByStringAt(-1, name);
            // Drops the target from under the looked-up member, leaving only the closure; the
            // argument pusher receives the target so it can push it as this.
            GetNativeAPI().Remove(-2);
        },
        [&arguments, &target] { return arguments(target); }, keepReturnValue);
}

void VirtualMachine::CallObjectOfGetByStringFromTopWithReturn(const std::string& name,
                                                              std::function<uint32_t(Object)> arguments)
{
    CallObjectOfGetByStringFromTop(name, std::move(arguments), true);
}

void VirtualMachine::CallObjectOfGetByStringFromTopWithoutReturn(const std::string& name,
                                                                 std::function<uint32_t(Object)> arguments)
{
    CallObjectOfGetByStringFromTop(name, std::move(arguments), false);
}

void VirtualMachine::CallPrint(const std::string& text)
{
    CallWithoutReturn([this] { GetByStringFromRootTable("print"); },
                      [this, &text] {
                          GetNativeAPI().PushRootTable();
                          PushString(text);
                          // Two values: the root table as this, and the text.
                          return 2u;
                      });
}

void VirtualMachine::CallPuts(const std::string& text)
{
    CallWithoutReturn([this] { GetByStringFromRootTable("puts"); },
                      [this, &text] {
                          GetNativeAPI().PushRootTable();
                          PushString(text);
                          return 2u;
                      });
}

void VirtualMachine::ArrayAppend(int32_t stackIndex, Pusher value)
{
    StackKeeper keeper(*this);
    value();
    // AdjustIndex shifts the caller's index past the value just pushed; the keeper restores the
    // entry top after the append.
    GetNativeAPI().ArrayAppend(AdjustIndex(stackIndex, 1));
}

void VirtualMachine::ArrayAppendToTop(Pusher value)
{
    ArrayAppend(-1, std::move(value));
}

void VirtualMachine::ArrayAppendOf(Pusher array, Pusher value)
{
    // The keeper drops the pushed array once the value has been appended to it.
    StackKeeper keeper(*this);
    array();
    ArrayAppendToTop(std::move(value));
}

void VirtualMachine::ForEachElementOfArray(Pusher array, std::function<void(uint32_t index)> element)
{
    StackKeeper keeper(*this);
    array();
    // The size is read once before the loop, so elements that the callback appends are not
    // visited.
    uint32_t count = static_cast<uint32_t>(GetNativeAPI().GetSize(-1));
    for (uint32_t i = 0; i < count; ++i) {
        // Each element gets its own keeper. The callback sees the element at -1 over the array at
        // -2, and whatever it leaves is dropped before the next index.
        StackKeeper elementKeeper(*this);
        GetByIntegerAt(-1, static_cast<int32_t>(i));
        element(i);
    }
}

void VirtualMachine::ForEachKeyValue(Pusher container, std::function<void(VirtualMachine&)> function)
{
    StackKeeper keeper(*this);
    NativeAPI api = GetNativeAPI();
    container();
    // A null iterator starts the iteration; loopTop marks the container plus the iterator.
    api.PushNull();
    SQInteger loopTop = api.GetTop();
    // Each step pushes a key and value above the iterator until there is no next entry. Resetting
    // to loopTop drops them and anything the function left, keeping the iterator for the next
    // step.
    while (api.NextUnchecked(-2)) {
        function(*this);
        api.SetTop(static_cast<int32_t>(loopTop));
    }
    // Pops the iterator; the keeper then removes the container.
    api.PopTop();
}

void VirtualMachine::CompileBuffer(const std::string& text, const std::string& sourceName)
{
    try {
        // On success, the compiled closure is left on the stack; a compile error captured by the
        // hook is rethrown as CompilerException.
        GetNativeAPI().CompileBuffer(text, static_cast<int32_t>(text.size()), sourceName, true);
    } catch (const NativeAPIException&) {
        RethrowCapturedError();
        throw;
    }
}

void VirtualMachine::DoBufferAt(Pusher environment, const std::string& text, bool keepReturnValue,
                                const std::string& sourceName)
{
    StackKeeper keeper(*this, keepReturnValue ? 1 : 0);
    try {
        // The compiled buffer is the closure, and environment is its only argument, this. Compile
        // and run errors both leave through Call or CompileBuffer as captured exceptions.
        Call([this, &text, &sourceName] { CompileBuffer(text, sourceName); },
             [&environment] {
                 environment();
                 return 1u;
             },
             keepReturnValue);
    } catch (const NativeAPIException&) {
        RethrowCapturedError();
        throw;
    }
}

void VirtualMachine::DoBufferAtTop(const std::string& text, bool keepReturnValue, const std::string& sourceName)
{
    // The pusher runs after the closure was pushed, so the caller's top is one further down.
    DoBufferAt([this] { GetNativeAPI().Push(-2); }, text, keepReturnValue, sourceName);
}

void VirtualMachine::DoBufferAtRoot(const std::string& text, bool keepReturnValue, const std::string& sourceName)
{
    DoBufferAt(RootTable(), text, keepReturnValue, sourceName);
}

void VirtualMachine::DoFile(const std::string& path, bool keepReturnValue)
{
    StackKeeper keeper(*this, keepReturnValue ? 1 : 0);
    NativeAPI api = GetNativeAPI();
    // The root table is this for the file. A return value sits above the root table, which
    // Remove(-2) then drops.
    api.PushRootTable();
    try {
        api.DoFile(path.c_str(), keepReturnValue, true);
    } catch (const NativeAPIException&) {
        RethrowCapturedError();
        // A failure with no captured error becomes a FileExecutionException carrying the path,
        // instead of the native exception.
        throw FileExecutionException(path);
    }
    if (keepReturnValue) {
        api.Remove(-2);
    }
}

} // namespace VySquirrel
