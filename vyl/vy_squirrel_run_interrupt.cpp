#include "vyl/vy_squirrel_run_interrupt.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace VySquirrel {
namespace RunInterrupt {

namespace {

// The machine's instruction and the head of its call frame, as this engine lays them out.
struct Instruction {
    int32_t arg1;
    uint8_t op;
    uint8_t arg0;
    uint8_t arg2;
    uint8_t arg3;
};
struct FrameHead {
    Instruction* ip;
    void* literals;
    SQObject closure;
};
constexpr uint8_t LineOperation = 0;
constexpr uint8_t CallOperation = 6;
constexpr size_t FrameSize = 0x48;
// The machine's value stack (its size) and the top of the running function's values.
constexpr size_t StackSizeOffset = 0x38;
constexpr size_t TopOffset = 0x48;
constexpr size_t StackBaseOffset = 0x50;
// The machine's call frames: an array (and the vector that owns it), the frames in use, the
// frames allocated, and the current one; its foreign pointer lies right after.
constexpr size_t FramesOffset = 0xc0;
constexpr size_t FramesUsedOffset = 0xc8;
constexpr size_t FramesAllocatedOffset = 0xd0;
constexpr size_t FrameVectorOffset = 0xd8;
constexpr size_t CurrentFrameOffset = 0x108;
constexpr size_t ForeignPointerOffset = CurrentFrameOffset + sizeof(void*);
// The machine's instruction loop (SQVM::Execute).
const char* const InstructionLoopSymbol = "_ZN4SQVM7ExecuteER11SQObjectPtrxxS1_yNS_13ExecutionTypeE";

// The instruction under way when the frame is turned may be a jump or a catch's target taken
// relative to the frame's instruction pointer: from the middle of the array, one of up to Reach
// instructions lands on a line instruction too. A frame whose instruction under way could go
// further is left for the next signal.
constexpr int32_t Reach = 4096;
Instruction turned[2 * Reach + 1];

// Native functions called below the innermost script function add frames that no hook sees.
constexpr SQInteger FramesAhead = 8;
// Values that the frames entered to grow the array take at most, with the room that entering a
// frame asks for: with fewer left the value stack would be moved too.
constexpr SQInteger ValuesAhead = 128;

// Set once, before the handler is installed.
uintptr_t loopBegin = 0;
uintptr_t loopEnd = 0;
int signalNumber = 0;

// One per thread being stopped; the handler reads them without a lock.
struct Slot {
    std::atomic<int> used{0};
    std::atomic<uintptr_t> thread{0};
    std::atomic<HSQUIRRELVM> vm{nullptr};
};
Slot slots[32];

template <class T>
T Field(HSQUIRRELVM vm, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(vm) + offset);
}

FrameHead* CurrentFrame(HSQUIRRELVM vm)
{
    return Field<FrameHead*>(vm, CurrentFrameOffset);
}

FrameHead* FrameBelow(FrameHead* frame)
{
    return reinterpret_cast<FrameHead*>(reinterpret_cast<char*>(frame) - FrameSize);
}

// Where the frames stand still: the current frame is the last one in use of the array that the
// machine holds now, and the array is not full. The frames change only in the functions that
// enter and leave a frame, never inside the instruction loop; a frame is entered into a full
// array only after the array has grown, and while the old array is given back all fields still
// say full; afterwards the current frame is not the last of the new array until every field
// has its new value.
bool FramesAreSettled(HSQUIRRELVM vm)
{
    const auto* frames = Field<const char*>(vm, FramesOffset);
    const auto used = Field<SQInteger>(vm, FramesUsedOffset);
    return used >= 1 && used < Field<SQInteger>(vm, FramesAllocatedOffset) &&
           frames == Field<const char*>(vm, FrameVectorOffset) &&
           reinterpret_cast<const char*>(CurrentFrame(vm)) == frames + (used - 1) * FrameSize;
}

bool IsTurned(const Instruction* ip)
{
    return ip >= turned && ip < turned + std::size(turned);
}

// In the signal handler: turns the innermost script frame, the current one or the one below the
// native functions running now, whose next instruction comes when they return. Inside the
// instruction loop the frames stand still whatever the array; elsewhere only where they are
// settled.
void Turn(HSQUIRRELVM vm, bool inLoop)
{
    if (!inLoop && !FramesAreSettled(vm)) {
        return;
    }
    FrameHead* frame = CurrentFrame(vm);
    for (SQInteger below = Field<SQInteger>(vm, FramesUsedOffset) - 1;
         frame && frame->closure._type == OT_NATIVECLOSURE && below > 0; --below) {
        frame = FrameBelow(frame);
    }
    if (!frame || frame->closure._type != OT_CLOSURE || IsTurned(frame->ip)) {
        return;
    }
    const int32_t distance = frame->ip[-1].arg1;
    if (distance <= -Reach || distance >= Reach) {
        return;
    }
    frame->ip = &turned[Reach];
}

void OnSignal(int, siginfo_t*, void* context)
{
    const int savedError = errno;
#if defined(__x86_64__) && defined(__linux__)
    const uintptr_t pc = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    const uintptr_t pc = 0;
#endif
    const bool inLoop = pc >= loopBegin && pc < loopEnd;
    const uintptr_t self = CurrentThread();
    for (Slot& slot : slots) {
        if (slot.thread.load(std::memory_order_acquire) == self) {
            if (HSQUIRRELVM vm = slot.vm.load(std::memory_order_relaxed)) {
                Turn(vm, inLoop);
            }
        }
    }
    errno = savedError;
}

bool FindInstructionLoop()
{
    Dl_info library{};
    if (!dladdr(reinterpret_cast<void*>(&sq_open), &library) || !library.dli_fname) {
        return false;
    }
    void* handle = dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    void* loop = dlsym(handle, InstructionLoopSymbol);
    Dl_info place{};
    void* entry = nullptr;
    const bool known = loop && dladdr1(loop, &place, &entry, RTLD_DL_SYMENT) && entry &&
                       static_cast<const ElfW(Sym)*>(entry)->st_size > 0;
    dlclose(handle);
    if (!known) {
        return false;
    }
    loopBegin = reinterpret_cast<uintptr_t>(loop);
    loopEnd = loopBegin + static_cast<const ElfW(Sym)*>(entry)->st_size;
    return true;
}

// The check runs a script whose native function turns the script's frame as the handler would;
// the hook, met at the turned instruction, sets the frame back, and the script ends as written.
struct Check {
    SQObject probe{};
    SQObject script{};
    Instruction* resumeAt = nullptr;
    bool turnedLineMet = false;
    int linesWhileTurned = 0;
};
Check* check = nullptr;

_Unwind_Reason_Code FindLoopCaller(_Unwind_Context* context, void* found)
{
    const uintptr_t returnAddress = _Unwind_GetIP(context);
    if (returnAddress > loopBegin && returnAddress <= loopEnd) {
        *static_cast<bool*>(found) = true;
        return _URC_END_OF_STACK;
    }
    return _URC_NO_REASON;
}

bool LooksLikeTheCallOnLineOne(const Instruction* ip)
{
    if (ip[-1].op != CallOperation) {
        return false;
    }
    for (int back = 2; back <= 4; ++back) {
        if (ip[-back].op == LineOperation && ip[-back].arg1 == 1) {
            return true;
        }
    }
    return false;
}

SQInteger Probe(HSQUIRRELVM vm)
{
    FrameHead* own = CurrentFrame(vm);
    if (!own || own->closure._type != OT_NATIVECLOSURE ||
        own->closure._unVal.pNativeClosure != check->probe._unVal.pNativeClosure) {
        return 0;
    }
    const auto* frames = Field<const char*>(vm, FramesOffset);
    const auto used = Field<SQInteger>(vm, FramesUsedOffset);
    if (used < 2 || used > Field<SQInteger>(vm, FramesAllocatedOffset) ||
        frames != Field<const char*>(vm, FrameVectorOffset) ||
        reinterpret_cast<const char*>(own) != frames + (used - 1) * FrameSize ||
        Field<SQInteger>(vm, TopOffset) - Field<SQInteger>(vm, StackBaseOffset) != sq_gettop(vm) ||
        Field<SQInteger>(vm, StackSizeOffset) < Field<SQInteger>(vm, TopOffset)) {
        return 0;
    }
    FrameHead* caller = FrameBelow(own);
    if (caller->closure._type != OT_CLOSURE || caller->closure._unVal.pClosure != check->script._unVal.pClosure ||
        !LooksLikeTheCallOnLineOne(caller->ip)) {
        return 0;
    }
    bool calledFromTheLoop = false;
    _Unwind_Backtrace(FindLoopCaller, &calledFromTheLoop);
    if (!calledFromTheLoop) {
        return 0;
    }
    check->resumeAt = caller->ip;
    caller->ip = &turned[Reach];
    return 0;
}

void CheckHook(HSQUIRRELVM vm, SQInteger type, const SQChar*, SQInteger line, const SQChar*)
{
    if (type != 'l' || !check->resumeAt) {
        return;
    }
    ++check->linesWhileTurned;
    check->turnedLineMet = line == TurnedLine;
    CurrentFrame(vm)->ip = check->resumeAt;
    check->resumeAt = nullptr;
}

bool RunCheck()
{
    HSQUIRRELVM vm = sq_open(1024);
    if (!vm) {
        return false;
    }
    int marker = 0;
    sq_setforeignptr(vm, &marker);
    if (*reinterpret_cast<void**>(reinterpret_cast<char*>(vm) + ForeignPointerOffset) != &marker) {
        sq_close(vm);
        return false;
    }
    Check state;
    check = &state;
    sq_enabledebuginfo(vm, SQTrue);
    sq_setnativedebughook(vm, CheckHook);
    sq_pushroottable(vm);
    sq_pushstring(vm, "probe", -1);
    sq_newclosure(vm, Probe, 0);
    sq_getstackobj(vm, -1, &state.probe);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    const char source[] = "probe();\nreturn 7;\n";
    bool passed = false;
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, source, sizeof(source) - 1, "check", SQFalse))) {
        sq_getstackobj(vm, -1, &state.script);
        sq_pushroottable(vm);
        SQInteger result = 0;
        passed = SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQFalse)) && SQ_SUCCEEDED(sq_getinteger(vm, -1, &result)) &&
                 result == 7 && state.linesWhileTurned == 1 && state.turnedLineMet;
    }
    sq_close(vm);
    check = nullptr;
    return passed;
}

bool InstallHandler()
{
    for (int number = SIGRTMIN + 4; number <= SIGRTMAX; ++number) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_sigaction = OnSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(number, &action, nullptr) == 0) {
            signalNumber = number;
            return true;
        }
    }
    return false;
}

bool Prepare()
{
#if defined(__x86_64__) && defined(__linux__)
    for (Instruction& instruction : turned) {
        instruction = Instruction{static_cast<int32_t>(TurnedLine), LineOperation, 0, 0, 0};
    }
    return sq_getversion() == 310 && FindInstructionLoop() && RunCheck() && InstallHandler();
#else
    return false;
#endif
}

// Enters frames down to the given count below it and leaves them again, as nested calls would.
SQInteger Deepen(HSQUIRRELVM vm)
{
    SQInteger frames = 0;
    sq_getinteger(vm, 2, &frames);
    if (frames > 1) {
        sq_newclosure(vm, Deepen, 0);
        sq_pushroottable(vm);
        sq_pushinteger(vm, frames - 1);
        sq_call(vm, 2, SQFalse, SQFalse);
        sq_pop(vm, 1);
    }
    return 0;
}

} // namespace

void KeepFramesAhead(HSQUIRRELVM vm)
{
    const SQInteger spare = Field<SQInteger>(vm, FramesAllocatedOffset) - Field<SQInteger>(vm, FramesUsedOffset);
    if (spare > FramesAhead || Field<SQInteger>(vm, StackSizeOffset) - Field<SQInteger>(vm, TopOffset) < ValuesAhead) {
        return;
    }
    const SQInteger top = sq_gettop(vm);
    sq_getlasterror(vm);
    sq_newclosure(vm, Deepen, 0);
    sq_pushroottable(vm);
    sq_pushinteger(vm, spare + 1);
    sq_call(vm, 2, SQFalse, SQFalse);
    sq_settop(vm, top + 1);
    // The last error of the running code stays as it was.
    sq_throwobject(vm);
    sq_settop(vm, top);
}

uintptr_t CurrentThread()
{
    return static_cast<uintptr_t>(pthread_self());
}

bool IsAvailable()
{
    static const bool available = Prepare();
    return available;
}

int Arm(uintptr_t thread, HSQUIRRELVM vm)
{
    for (size_t index = 0; index < std::size(slots); ++index) {
        int expected = 0;
        if (slots[index].used.compare_exchange_strong(expected, 1)) {
            slots[index].vm.store(vm, std::memory_order_relaxed);
            slots[index].thread.store(thread, std::memory_order_release);
            return static_cast<int>(index);
        }
    }
    return -1;
}

void Disarm(int slot)
{
    if (slot < 0) {
        return;
    }
    slots[slot].thread.store(0, std::memory_order_release);
    slots[slot].vm.store(nullptr, std::memory_order_relaxed);
    slots[slot].used.store(0, std::memory_order_release);
}

void Signal(uintptr_t thread)
{
    pthread_kill(static_cast<pthread_t>(thread), signalNumber);
}

} // namespace RunInterrupt
} // namespace VySquirrel
