// Native closures: the body rides along as the closure's one free variable, a user data block
// that owns a heap copy of it; one trampoline runs every body.
#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_squirrel_virtual_machine.h"

namespace VySquirrel {

namespace {

using Body = VirtualMachine::NativeFunction;

// Squirrel does not unwind C++ exceptions: whatever the body raises must end here.
SQInteger RaiseScriptError(HSQUIRRELVM handle, const std::string& message)
{
    return sq_throwerror(handle, message.c_str());
}

} // namespace

void VirtualMachine::PushNativeClosure(NativeFunction body, const std::string& name)
{
    StackKeeper keeper(*this, 1);
    NativeAPI api = GetNativeAPI();
    auto* cell = static_cast<Body**>(api.NewUserData(sizeof(Body*)));
    *cell = nullptr;
    api.SetReleaseHook(-1, NativeClosureReleaseHook);
    *cell = new Body(std::move(body));
    api.NewClosure(NativeClosureTrampoline, 1);
    if (!name.empty()) {
        api.SetNativeClosureName(-1, name);
    }
}

SQInteger NativeClosureTrampoline(HSQUIRRELVM handle)
{
    VirtualMachine* machine = nullptr;
    try {
        machine = &VirtualMachine::FromHandle(handle);
        NativeAPI api = machine->GetNativeAPI();
        auto* cell = static_cast<Body**>(api.GetUserData(-1).first);
        api.PopTop();
        if (!cell || !*cell) {
            return RaiseScriptError(handle, "Error in callback: the native function is gone");
        }
        return (**cell)(*machine);
    } catch (const RunEnded&) {
        // The run ends at the outermost call into the machine, through this function's frame.
        throw;
    } catch (const CompilerException& e) {
        machine->capturedCompilerError_ = std::make_shared<CompilerException>(e);
        // The error value is what a script catch sees; an uncaught one reaches the error handler.
        return RaiseScriptError(handle, e.GetDetail());
    } catch (const RuntimeException& e) {
        machine->capturedRuntimeError_ = std::make_shared<RuntimeException>(e);
        // An error that a script threw below this function goes on as the value it threw.
        const Object* thrown = e.GetErrorValue();
        if (thrown && thrown->GetVirtualMachine() == machine) {
            machine->PushObject(*thrown);
            return sq_throwobject(handle);
        }
        return RaiseScriptError(handle, e.GetErrorMessage());
    } catch (const NativeAPIException& e) {
        return RaiseScriptError(handle, "Error in callback: " + e.GetFunctionName() + ":" + e.GetErrorMessage());
    } catch (const Exception& e) {
        return RaiseScriptError(handle, e.GetMessage());
    } catch (const VyException& e) {
        return RaiseScriptError(handle, machine ? machine->DescribeException(e) : e.Dump());
    } catch (const std::exception& e) {
        return RaiseScriptError(handle, e.what());
    } catch (...) {
        return RaiseScriptError(handle, "unknown exception");
    }
}

std::string VirtualMachine::DescribeException(const VyException& exception) const
{
    return exceptionDescriber_ ? exceptionDescriber_(exception) : exception.Dump();
}

SQInteger NativeClosureReleaseHook(SQUserPointer p, SQInteger)
{
    auto* cell = static_cast<Body**>(p);
    if (cell && *cell) {
        delete *cell;
        *cell = nullptr;
    }
    return 0;
}

} // namespace VySquirrel
