#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_squirrel_run_interrupt.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <algorithm>
#include <chrono>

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
// A stopped run that goes on past this has met no line or call: it is interrupted, and again
// after each pause until it has ended.
constexpr std::chrono::milliseconds FirstInterruptAfter(10);
constexpr std::chrono::milliseconds InterruptPause(5);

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
void RunHook(HSQUIRRELVM vm, SQInteger type, const SQChar*, SQInteger line, const SQChar*)
{
    RunGuard* guard = RunGuard::Of(vm);
    if (!guard || guard->entries_ == 0) {
        return;
    }
    // A stopped run turned to the hook: what follows the turned instruction is not the script's.
    if (type == 'l' && line == RunInterrupt::TurnedLine) {
        guard->Break();
    }
    if (guard->stopRequested_.load(std::memory_order_relaxed)) {
        guard->Break();
    }
    if (type != 'c') {
        return;
    }
    if (guard->interruptible_) {
        RunInterrupt::KeepFramesAhead(vm);
    }
    if (++guard->callsSinceCheck_ < CallsBetweenChecks) {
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

RunGuard::RunGuard(VirtualMachine& machine, HSQUIRRELVM vm)
    : machine_(machine), vm_(vm), interruptible_(RunInterrupt::IsAvailable())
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

RunGuard::~RunGuard()
{
    // Its run has ended: it ends within a pause.
    if (interrupter_.joinable()) {
        interrupter_.join();
    }
}

void RunGuard::RequestStop(bool alsoLaterRuns)
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopsEveryRun_ = stopsEveryRun_ || alsoLaterRuns;
        if (running_ || stopsEveryRun_) {
            stopRequested_ = true;
        }
        if (!running_ || interrupting_ || !interruptible_) {
            return;
        }
        interrupting_ = true;
        finished = std::move(interrupter_);
        interrupter_ = std::thread([this, run = runs_] { Interrupt(run); });
    }
    // The one of an earlier run has left its loop.
    if (finished.joinable()) {
        finished.join();
    }
}

void RunGuard::Interrupt(uint64_t run)
{
    std::unique_lock<std::mutex> lock(lock_);
    const auto over = [&] { return !running_ || runs_ != run; };
    if (!ended_.wait_for(lock, FirstInterruptAfter, over)) {
        interruptSlot_ = RunInterrupt::Arm(thread_, vm_);
        while (interruptSlot_ >= 0 && !over()) {
            RunInterrupt::Signal(thread_);
            ended_.wait_for(lock, InterruptPause, over);
        }
    }
    interrupting_ = false;
}

bool RunGuard::Begin()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (stopsEveryRun_) {
        return false;
    }
    running_ = true;
    ++runs_;
    thread_ = RunInterrupt::CurrentThread();
    return true;
}

void RunGuard::End()
{
    std::lock_guard<std::mutex> lock(lock_);
    running_ = false;
    stopRequested_ = stopsEveryRun_;
    // On the run's own thread: no signal that comes later touches the machine.
    RunInterrupt::Disarm(interruptSlot_);
    interruptSlot_ = -1;
    ended_.notify_all();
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
