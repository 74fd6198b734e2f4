// The bounds of a script run: the nesting of its calls, and a stop that another thread asks for.
// The machine grows its call and value stacks without any limit, so a script that recurses without
// end would take all memory before anything failed, and a loop without end would hold its thread
// for ever. The machine offers no way to fail a running script from outside: its debug hook is
// called at every call and line, but what the hook returns is ignored. So a run that nests too
// deeply or is stopped is taken down by an exception from the hook through the machine's frames
// to the outermost call into the machine. The machine is not made to be unwound that way: from
// then on it runs no script again, and its owner builds a new one where it needs one. A stopped
// run that does not meet the hook soon (a loop on one line) is turned toward it by a signal to
// its thread (vy_squirrel_run_interrupt.h).
#pragma once

#include "vyl/vy_squirrel_exception.h"

#include <squirrel.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace VySquirrel {

// More nested script calls than real scripts make, few enough to cost only megabytes.
constexpr SQInteger MaximumCallDepth = 10000;

// The text of the script error that ends a call nested deeper than MaximumCallDepth.
extern const char* const CallDepthExceededMessage;

// Thrown by the hook and caught at the outermost call into the machine only; whatever lies between
// (native functions included) lets it pass.
struct RunEnded {};

// The watch over the runs of one machine; the machine holds it for its whole life.
class RunGuard {
public:
    // Compiles with line information from now on and installs the hook.
    RunGuard(VirtualMachine& machine, HSQUIRRELVM vm);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // The guard of a machine's handle, or null for a machine that nobody watches.
    static RunGuard* Of(HSQUIRRELVM vm);

    // Any thread: the script that runs now ends at its next line or call, or, where it meets
    // neither, within milliseconds at its next instruction; a machine that runs nothing now is not
    // touched, and its next run goes on as usual, unless later runs are to stop as well: then the
    // next one ends before it begins.
    void RequestStop(bool alsoLaterRuns);
    // The machine's frames were taken down: it runs no script again.
    bool IsBroken() const { return broken_; }

    // sq_call through the guard. A run that nests too deeply ends with a RuntimeException, a
    // stopped one with a StoppedException, and a broken machine refuses with a StoppedException,
    // all thrown from the outermost call.
    SQRESULT Call(HSQUIRRELVM vm, SQInteger parameters, SQBool returnValue, SQBool raiseError);

private:
    friend void RunHook(HSQUIRRELVM, SQInteger, const SQChar*, SQInteger, const SQChar*);

    // False when every run is to stop.
    bool Begin();
    void End();
    [[noreturn]] void Break();
    // On a thread of its own while the stopped run goes on.
    void Interrupt(uint64_t run);

    VirtualMachine& machine_;
    HSQUIRRELVM vm_;
    // A stopped run that meets no hook can be interrupted.
    const bool interruptible_;
    // Calls into the machine that are under way, the outermost included; the machine's thread only.
    int entries_ = 0;
    unsigned callsSinceCheck_ = 0;
    bool broken_ = false;
    std::shared_ptr<RuntimeException> ending_;
    // running_ and stopRequested_ change together under the lock; the hook only reads the request.
    std::mutex lock_;
    bool running_ = false;
    bool stopsEveryRun_ = false;
    std::atomic<bool> stopRequested_{false};
    // The outermost runs so far, the thread of the one under way, and the interruption of a
    // stopped one: all under the lock.
    uint64_t runs_ = 0;
    uintptr_t thread_ = 0;
    bool interrupting_ = false;
    int interruptSlot_ = -1;
    std::condition_variable ended_;
    std::thread interrupter_;
};

// sq_call for every call into a machine: through its guard when it has one.
SQRESULT GuardedCall(HSQUIRRELVM vm, SQInteger parameters, SQBool returnValue, SQBool raiseError);

} // namespace VySquirrel
