// The pieces every product script function, table and class is built from: native closures
// with their parameter checks, classes with their base and type tag, reading the parameters
// from the top of the stack, and the two ways a body reports a failure to the script.
#pragma once

#include "vyl/vy_squirrel_virtual_machine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VELKARO {
namespace ScriptApi {

using VySquirrel::VirtualMachine;
using Body = VirtualMachine::NativeFunction;

// A new slot of the table or class at the top holding a product function: a native closure
// that finds its SquirrelVMBase at every call, with its parameter check (count with this,
// negative for a minimum; type mask).
void NewFunctionSlotOfTop(VirtualMachine& vm, const std::string& name, Body body, int32_t count,
                          const std::string& mask);

// One product function as a row of a binding table: name, body, parameter count and type mask
// as above, and whether the slot is static.
using FunctionRow = VirtualMachine::ClosureRow;
// NewFunctionSlotOfTop for each row, in the rows' order: a table or class binds its functions
// as one table of rows.
void NewFunctionSlotsOfTop(VirtualMachine& vm, const std::vector<FunctionRow>& rows);

// A new class; derived from the root slot baseName unless it is empty; tagged unless the tag is null.
void PushNewClass(VirtualMachine& vm, const std::string& baseName, SQUserPointer typeTag);
// A new empty table.
void PushNewTable(VirtualMachine& vm);

// Makes the stack hold exactly maxCount parameters (this included): drops those above it and
// has pushDefault push the value of each missing one, given its position (1 is this).
void CompleteParameters(VirtualMachine& vm, int32_t maxCount, const std::function<void(int32_t position)>& pushDefault);

// Parameters are read from the top, last first; each read pops the value.
std::string PopString(VirtualMachine& vm);
// The low 32 bits of the script's integer.
int32_t PopInteger(VirtualMachine& vm);
float PopFloat(VirtualMachine& vm);
bool PopBool(VirtualMachine& vm);
SQUserPointer PopUserPointer(VirtualMachine& vm);
bool IsTopNull(VirtualMachine& vm);
// Pops the top, which must be null or a string; null gives nothing.
bool PopOptionalString(VirtualMachine& vm, std::string& text);
// Pops the top into the existing member of this (the value at 1).
void PopIntoMemberOfThis(VirtualMachine& vm, const std::string& name);

// The native object that every script instance of one class holds: a shared pointer in the
// instance's user pointer, freed with the instance; the pointer's type is the class's type tag.
template <class T>
class InstanceHolder {
public:
    using Pointer = std::shared_ptr<T>;

    static SQUserPointer Tag() { return VySquirrel::GetTypeTagOf(typeid(Pointer)).Get(); }

    // The object of the instance at the index; a script error with the message for an instance
    // that holds none (one of a derived class whose constructor never gave it one).
    static const Pointer& Get(VirtualMachine& vm, int32_t index, const std::string& emptyMessage)
    {
        auto* held = static_cast<Pointer*>(vm.GetNativeAPI().GetInstanceUp(index, Tag()));
        if (!held || !*held) {
            vm.ThrowScriptError(emptyMessage);
        }
        return *held;
    }

    // Gives this (the instance at 1) the object; a second constructor call on the same
    // instance replaces what it held.
    static void Set(VirtualMachine& vm, Pointer object)
    {
        VySquirrel::NativeAPI api = vm.GetNativeAPI();
        auto* old = static_cast<Pointer*>(api.GetInstanceUp(1, Tag()));
        api.SetInstanceUp(1, new Pointer(std::move(object)));
        api.SetReleaseHook(1, Release);
        delete old;
    }

private:
    static SQInteger Release(SQUserPointer p, SQInteger)
    {
        delete static_cast<Pointer*>(p);
        return 0;
    }
};

// The returned script error: the message becomes the machine's error; the body returns the
// result. The thrown form is VirtualMachine::ThrowScriptError.
int ReturnScriptError(VirtualMachine& vm, const std::string& message);

} // namespace ScriptApi
} // namespace VELKARO
