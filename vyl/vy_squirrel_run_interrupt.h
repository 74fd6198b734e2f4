// Stopping a script that never reaches the debug hook. The machine calls its hook where a line
// begins and where a script function is entered; a loop written on one line that calls no script
// function meets neither, so a stop that waits for the hook would wait for ever.
//
// Such a run is interrupted by a signal to its thread. The handler does no more than turn the
// running script function's next instruction: the instruction pointer of the machine's current
// frame is set to an array of line instructions of our own, so that the machine, at the next
// instruction it fetches, calls the debug hook from its own call site, and the hook ends the run
// as for any other stop. The handler touches the machine only while the thread is inside the
// machine's instruction loop, which never changes which frame is current (only the functions it
// calls do), and takes no lock and allocates nothing; anywhere else it leaves the thread alone and
// the next signal tries again. Throwing from the handler itself would not do: the instruction loop
// can be unwound only at its calls.
//
// The frame's layout is the machine's own, not part of its interface: it is checked once against
// a running machine, and without a match (or without a free signal) a stop waits for the hook.
#pragma once

#include <squirrel.h>

#include <cstdint>

namespace VySquirrel {
namespace RunInterrupt {

// The line that the hook is called with at a turned instruction: the run ends there.
constexpr SQInteger TurnedLine = -1;

// The calling thread, as Signal and Arm take it.
uintptr_t CurrentThread();

// The machine's layout was found as expected and the signal is ours; checked on the first call.
bool IsAvailable();

// Any thread, while the thread runs a script of the machine: its signals turn the machine's
// current frame. A slot number for Disarm, or -1 when every slot is taken.
int Arm(uintptr_t thread, HSQUIRRELVM vm);
// The armed thread itself, before the machine may go: its signals change nothing any more.
void Disarm(int slot);
// Any thread: interrupts the thread once.
void Signal(uintptr_t thread);

// The machine's thread, where a script function begins (IsAvailable given): the machine's array of
// call frames is kept longer than the frames in use. Only where it is not full can a signal that
// comes during a native function turn the script below it.
void KeepFramesAhead(HSQUIRRELVM vm);

} // namespace RunInterrupt
} // namespace VySquirrel
