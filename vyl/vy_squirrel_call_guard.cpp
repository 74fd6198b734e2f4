#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <algorithm>

// The machine's own frame removal. The library exports it; the machine's layout stays hidden.
struct SQVM {
    void LeaveFrame();
};

namespace VySquirrel {

const char* const CallDepthExceededMessage = "script calls nested too deeply (call stack overflow)";

namespace {

// Calls between two looks at the depth: the bound is passed by at most this many frames.
constexpr unsigned CallsBetweenChecks = 64;
// The levels of a too deep call stack that its error names: where it ended and where it began.
constexpr SQInteger InnermostLevelsShown = 10;
constexpr SQInteger OutermostLevelsShown = 5;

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

} // namespace

// Called by the machine at every call, return and line of a script; the function just entered is
// level 0.
void RunHook(HSQUIRRELVM vm, SQInteger type, const SQChar*, SQInteger, const SQChar*)
{
    RunGuard* guard = RunGuard::Of(vm);
    if (!guard || guard->entries_ == 0) {
        return;
    }
    if (guard->stopRequested_.load(std::memory_order_relaxed)) {
        guard->Break();
    }
    if (type != 'c' || ++guard->callsSinceCheck_ < CallsBetweenChecks) {
        return;
    }
    guard->callsSinceCheck_ = 0;
    if (!HasLevel(vm, MaximumCallDepth)) {
        return;
    }
    const SQInteger depth = CallDepth(vm);
    std::vector<RuntimeException::CallStackInfo> levels =
        guard->machine_.GetCallStackLevels(0, std::min(depth, InnermostLevelsShown));
    std::vector<RuntimeException::CallStackInfo> outermost = guard->machine_.GetCallStackLevels(
        static_cast<int32_t>(std::max(depth - OutermostLevelsShown, InnermostLevelsShown)), depth);
    levels.insert(levels.end(), outermost.begin(), outermost.end());
    guard->ending_ = std::make_shared<RuntimeException>(CallDepthExceededMessage, std::move(levels));
    guard->Break();
}

RunGuard::RunGuard(VirtualMachine& machine, HSQUIRRELVM vm) : machine_(machine)
{
    sq_setsharedforeignptr(vm, this);
    // Without line information a loop that calls nothing never meets the hook.
    sq_enabledebuginfo(vm, SQTrue);
    sq_setnativedebughook(vm, RunHook);
}

RunGuard* RunGuard::Of(HSQUIRRELVM vm)
{
    return static_cast<RunGuard*>(sq_getsharedforeignptr(vm));
}

void RunGuard::RequestStop(bool alsoLaterRuns)
{
    std::lock_guard<std::mutex> lock(lock_);
    stopsEveryRun_ = stopsEveryRun_ || alsoLaterRuns;
    if (running_ || stopsEveryRun_) {
        stopRequested_ = true;
    }
}

bool RunGuard::Begin()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (stopsEveryRun_) {
        return false;
    }
    running_ = true;
    return true;
}

void RunGuard::End()
{
    std::lock_guard<std::mutex> lock(lock_);
    running_ = false;
    stopRequested_ = stopsEveryRun_;
}

void RunGuard::Break()
{
    // From here on nothing touches the machine's stack: its frames are those of the hook.
    broken_ = true;
    throw RunEnded{};
}

SQRESULT RunGuard::Call(HSQUIRRELVM vm, SQInteger parameters, SQBool returnValue, SQBool raiseError)
{
    if (broken_) {
        throw StoppedException();
    }
    struct Entry {
        int& entries;
        explicit Entry(int& count) : entries(count) { ++entries; }
        ~Entry() { --entries; }
    };
    if (entries_ > 0) {
        Entry entry(entries_);
        return sq_call(vm, parameters, returnValue, raiseError);
    }
    const SQInteger depth = CallDepth(vm);
    if (!Begin()) {
        broken_ = true;
        throw StoppedException();
    }
    try {
        Entry entry(entries_);
        const SQRESULT result = sq_call(vm, parameters, returnValue, raiseError);
        End();
        return result;
    } catch (const RunEnded&) {
        End();
        // Only the machine's code and native functions lay between the hook and here: leaving
        // the frames left over sets the stack back as it was before the call, so that what the
        // callers still do with it (restoring their tops) stays inside it.
        for (SQInteger frames = CallDepth(vm); frames > depth; --frames) {
            vm->LeaveFrame();
        }
        sq_pop(vm, parameters);
        std::shared_ptr<RuntimeException> ending = std::move(ending_);
        if (ending) {
            throw RuntimeException(*ending);
        }
        throw StoppedException();
    } catch (...) {
        End();
        throw;
    }
}

SQRESULT GuardedCall(HSQUIRRELVM vm, SQInteger parameters, SQBool returnValue, SQBool raiseError)
{
    RunGuard* guard = RunGuard::Of(vm);
    return guard ? guard->Call(vm, parameters, returnValue, raiseError)
                 : sq_call(vm, parameters, returnValue, raiseError);
}

} // namespace VySquirrel
