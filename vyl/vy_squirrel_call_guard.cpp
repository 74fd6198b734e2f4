#include "vyl/vy_squirrel_call_guard.h"

// The machine's own frame removal. The library exports it; the machine's layout stays hidden.
struct SQVM {
    void LeaveFrame();
};

namespace VySquirrel {

const char* const CallDepthExceededMessage = "script calls nested too deeply (call stack overflow)";

namespace {

// Raised from the debug hook and caught by GuardedCall only: the hook cannot fail a call by
// itself (the machine ignores what it returns), so the deep call is unwound from there.
struct CallDepthExceeded {};

// Calls between two looks at the depth: the bound is passed by at most this many frames.
constexpr unsigned CallsBetweenChecks = 64;
thread_local unsigned callsSinceCheck = 0;

// sq_stackinfos fails, setting the last error, for a level that does not exist; the last
// error of the running code is kept.
bool HasLevel(HSQUIRRELVM vm, SQInteger level)
{
    sq_getlasterror(vm);
    SQStackInfos info;
    const bool exists = SQ_SUCCEEDED(sq_stackinfos(vm, level, &info));
    sq_throwobject(vm);
    return exists;
}

// The number of frames on the machine's call stack.
SQInteger CallDepth(HSQUIRRELVM vm)
{
    SQInteger high = 1;
    while (HasLevel(vm, high - 1)) {
        high *= 2;
    }
    // Levels below low exist; level high - 1 does not.
    SQInteger low = high / 2;
    while (low < high) {
        const SQInteger middle = (low + high) / 2;
        if (HasLevel(vm, middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void DepthHook(HSQUIRRELVM vm, SQInteger type, const SQChar*, SQInteger, const SQChar*)
{
    if (type != 'c' || ++callsSinceCheck < CallsBetweenChecks) {
        return;
    }
    callsSinceCheck = 0;
    if (HasLevel(vm, MaximumCallDepth)) {
        throw CallDepthExceeded{};
    }
}

} // namespace

void WatchCallDepth(HSQUIRRELVM vm)
{
    sq_setnativedebughook(vm, DepthHook);
}

SQRESULT GuardedCall(HSQUIRRELVM vm, SQInteger parameters, SQBool returnValue, SQBool raiseError)
{
    const SQInteger depth = CallDepth(vm);
    try {
        return sq_call(vm, parameters, returnValue, raiseError);
    } catch (const CallDepthExceeded&) {
        // Only the machine's code lay between the hook and here: its frames are all that is
        // left over, and leaving them restores the stack as it was before the call.
        for (SQInteger frames = CallDepth(vm); frames > depth; --frames) {
            vm->LeaveFrame();
        }
        // The machine turns its hook off while the hook runs; the throw skipped turning it on.
        WatchCallDepth(vm);
        sq_pop(vm, parameters);
        return sq_throwerror(vm, CallDepthExceededMessage);
    }
}

} // namespace VySquirrel
