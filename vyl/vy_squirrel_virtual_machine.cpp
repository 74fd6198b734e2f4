/*
 * Keeps a process-wide map from Squirrel handles to their VirtualMachine, so that static callbacks
 * such as the compile-error hook, and FromHandle, can reach the owning machine. The constructor
 * opens the VM, registers it, installs the compile hook and then a default run-time error handler.
 * The destructor unregisters first, then detaches live Objects before closing. Errors reach C++ in
 * two steps: hooks store a CompilerException or RuntimeException on the machine, and
 * RethrowCapturedError throws and clears it after a failing API call. Call stacks are rendered
 * level by level, with each local's type and value text.
 */
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <sstream>

namespace VySquirrel {

namespace {

// Machines are created on the GUI thread while worker threads look theirs up from callbacks.
class Registry {
public:
    // Overwrites any entry already kept for the same handle.
    void Enter(HSQUIRRELVM handle, VirtualMachine* machine)
    {
        VyCriticalSection::ScopedLock guard(lock_);
        machines_[handle] = machine;
    }
    void Leave(HSQUIRRELVM handle)
    {
        VyCriticalSection::ScopedLock guard(lock_);
        machines_.erase(handle);
    }
    // Returns nullptr for an unknown handle; CompileErrorHook treats that as nothing to record,
    // and FromHandle turns it into an exception.
    VirtualMachine* Find(HSQUIRRELVM handle)
    {
        VyCriticalSection::ScopedLock guard(lock_);
        auto found = machines_.find(handle);
        return found == machines_.end() ? nullptr : found->second;
    }

private:
    // Guards machines_ for every Enter, Leave and Find, which may run on different threads.
    VyCriticalSection lock_;
    std::map<HSQUIRRELVM, VirtualMachine*> machines_;
};

// A function-local static, so the registry is built on first use, and that construction is
// thread-safe under C++11 rules.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Squirrel calls these with the host's calling convention.
void PrintToStandardOutput(HSQUIRRELVM, const SQChar* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
}

void PrintToStandardError(HSQUIRRELVM, const SQChar* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

// Renders the value at stack top for a call-stack listing: booleans as true or false, numbers as
// text, strings in double quotes, and any other type as its type name. A local holding 42 shows
// 42, and one holding abc shows "abc". It only reads; the caller pops the value.
std::string ValueTextOfTop(NativeAPI api, ObjectType type)
{
    switch (type.Value()) {
    case OT_BOOL:
        return api.GetBool(-1) ? "true" : "false";
    case OT_INTEGER:
        return std::to_string(api.GetInteger(-1));
    case OT_FLOAT: {
        std::ostringstream text;
        text << api.GetFloat(-1);
        return text.str();
    }
    case OT_STRING:
        return "\"" + api.GetString(-1) + "\"";
    default:
        return type.ToString();
    }
}

} // namespace

// Stores the error on the machine, replacing any earlier uncaught compile error, so that a later
// RethrowCapturedError throws it. Handles with no registered machine are ignored.
void CompileErrorHook(HSQUIRRELVM handle, const SQChar* description, const SQChar* sourceName, SQInteger line,
                      SQInteger column)
{
    VirtualMachine* machine = TheRegistry().Find(handle);
    if (!machine) {
        return;
    }
    // Null texts from the compiler become empty strings, so the exception and the observer always
    // get valid strings.
    std::string message = description ? description : "";
    std::string source = sourceName ? sourceName : "";
    machine->capturedCompilerError_ = std::make_shared<CompilerException>(message, source, static_cast<int32_t>(line),
                                                                          static_cast<int32_t>(column));
    if (machine->compilerErrorObserver_) {
        // Called from inside the compiler, which cannot be unwound.
        try {
            machine->compilerErrorObserver_(message, source, static_cast<int32_t>(line), static_cast<int32_t>(column));
        } catch (...) {
        }
    }
}

VirtualMachine::VirtualMachine(int32_t initialStackSize) : handle_(nullptr)
{
    GetNativeAPI().Open(initialStackSize);
    // Registration follows Open and comes before the hook is installed, so a compile error raised
    // from then on finds this machine.
    TheRegistry().Enter(handle_, this);
    GetNativeAPI().SetCompilerErrorHandler(CompileErrorHook);
    runGuard_ = std::make_unique<RunGuard>(*this, handle_);
    // A default handler that only captures the error and pushes nothing, so script failures are
    // recorded even when no caller registers its own handler.
    RegisterErrorHandler([](VirtualMachine&) { return 0; });
}

VirtualMachine::~VirtualMachine()
{
    // Unregistered first, so hooks that run during teardown find no machine rather than one being
    // destroyed.
    TheRegistry().Leave(handle_);
    // The hook finds its guard through the machine until sq_close.
    sq_setsharedforeignptr(handle_, nullptr);
    // Live Objects are detached while the VM is still open; Close comes only after the list is
    // emptied.
    for (Object* object : objects_) {
        object->Detach();
    }
    objects_.clear();
    GetNativeAPI().Close();
    handle_ = nullptr;
}

VirtualMachine& VirtualMachine::FromHandle(HSQUIRRELVM handle)
{
    VirtualMachine* machine = TheRegistry().Find(handle);
    if (!machine) {
        throw InternalException("vy_squirrel_virtual_machine", 60);
    }
    return *machine;
}

VyWindow* VirtualMachine::GetParentWindow() const
{
    // Without an owner, dialogs of scripts open owned by no window.
    return parentWindow_ ? parentWindow_ : &VyWindow::GetNullOwner();
}

void VirtualMachine::RegisterErrorHandler(NativeFunction handler)
{
    StackKeeper keeper(*this);
    // The wrapper records the RuntimeException, with call stack and error value, before the given
    // handler runs, so the capture happens whatever the handler returns.
    PushNativeClosure([this, handler](VirtualMachine& machine) {
        capturedRuntimeError_ = std::make_shared<RuntimeException>(machine);
        return handler(machine);
    });
    // Installs the closure just pushed; the keeper then restores the stack top as it was on entry.
    GetNativeAPI().SetErrorHandler();
}

void VirtualMachine::RethrowCapturedError()
{
    if (capturedCompilerError_) {
        // Copies out and clears before throwing, so each captured error is thrown once; a compile
        // error wins when both are present.
        CompilerException error = *capturedCompilerError_;
        capturedCompilerError_.reset();
        throw error;
    }
    if (capturedRuntimeError_) {
        RuntimeException error = *capturedRuntimeError_;
        capturedRuntimeError_.reset();
        throw error;
    }
}

void VirtualMachine::RequestStop(bool alsoLaterRuns)
{
    runGuard_->RequestStop(alsoLaterRuns);
}

bool VirtualMachine::IsBroken() const
{
    return runGuard_->IsBroken();
}

std::vector<RuntimeException::CallStackInfo> VirtualMachine::GetCallStack()
{
    return GetCallStackLevels(1, -1);
}

std::vector<RuntimeException::CallStackInfo> VirtualMachine::GetCallStackLevels(int32_t first, int64_t last)
{
    StackKeeper keeper(*this);
    NativeAPI api = GetNativeAPI();
    std::vector<RuntimeException::CallStackInfo> levels;
    // A negative last means no upper bound, and the loop then ends only when StackInfos throws
    // past the outermost level. With first 1 and last 3, it yields levels 1 and 2.
    for (int32_t level = first; last < 0 || level < last; ++level) {
        SQStackInfos info;
        try {
            info = api.StackInfos(level);
        } catch (const Exception&) {
            break;
        }
        RuntimeException::CallStackInfo callStackInfo(info.funcname ? info.funcname : "unknown",
                                                      info.source ? info.source : "unknown", info.line);
        for (uint32_t index = 0;; ++index) {
            // GetLocal pushes the local's value and returns its name. An empty name marks the end
            // of that level's locals, and each value is popped after its text is taken.
            std::string name = api.GetLocal(static_cast<uint32_t>(level), index);
            if (name.empty()) {
                break;
            }
            ObjectType type = api.GetType(-1);
            callStackInfo.locals.emplace_back(name, type, ValueTextOfTop(api, type));
            api.PopTop();
        }
        levels.push_back(std::move(callStackInfo));
    }
    return levels;
}

RuntimeException::RuntimeException(VirtualMachine& virtualMachine)
    : errorMessage_("unknown"), callStack_(virtualMachine.GetCallStack())
{
    NativeAPI api = virtualMachine.GetNativeAPI();
    // The error value is taken from the stack top only when the stack is non-empty; a value that
    // GetString cannot read leaves the message as unknown.
    if (api.GetTop() > 0) {
        StackKeeper keeper(virtualMachine);
        errorValue_ = std::make_shared<const Object>(virtualMachine.GetObjectAt(-1, true));
        try {
            errorMessage_ = api.GetString(-1);
        } catch (const Exception&) {
        }
    }
}

void VirtualMachine::SetStandardPrintFunctions()
{
    GetNativeAPI().SetPrintFunc(PrintToStandardOutput, PrintToStandardError);
}

void VirtualMachine::AddObject(Object* object)
{
    objects_.push_back(object);
}

void VirtualMachine::RemoveObject(Object* object)
{
    // Objects mostly die in the reverse order of their making, so look from the back.
    auto found = std::find(objects_.rbegin(), objects_.rend(), object);
    if (found != objects_.rend()) {
        // base() of the next reverse iterator is the forward iterator to the found element. Only
        // the last occurrence is removed, and an absent object is ignored.
        objects_.erase(std::next(found).base());
    }
}

} // namespace VySquirrel
