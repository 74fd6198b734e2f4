// A bound on the nesting of script calls. The machine grows its call and value stacks without
// any limit, so a script that recurses without end would take all memory before anything
// failed; a machine watched here ends such a call with a script error instead.
#pragma once

#include <squirrel.h>

namespace VySquirrel {

// More nested script calls than real scripts make, few enough to cost only megabytes.
constexpr SQInteger MaximumCallDepth = 10000;

// The text of the script error that ends a call nested deeper than MaximumCallDepth.
extern const char* const CallDepthExceededMessage;

// Installs the watch on a machine (its debug hook).
void WatchCallDepth(HSQUIRRELVM vm);

// sq_call for every call into a watched machine: the same result, and a call that nests
// deeper than the bound fails with CallDepthExceededMessage as the machine's last error,
// its frames taken down again as a script error would have left them.
SQRESULT GuardedCall(HSQUIRRELVM vm, SQInteger parameters, SQBool returnValue, SQBool raiseError);

} // namespace VySquirrel
