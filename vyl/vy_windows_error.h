// Raising the exception of a failed Windows call: GetLastError is read here, so call this
// right after the call, before anything else can touch the thread's last-error value.
#pragma once

#include "vyl/vy_exception.h"

#include <windows.h>

namespace VyUtility {

[[noreturn]] inline void RaiseLastError(const char* apiName, const char* fileName, uint32_t line)
{
    throw VyWindowsSystemCallException(apiName, ::GetLastError(), fileName, line);
}

} // namespace VyUtility
