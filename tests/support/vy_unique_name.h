// A name part that no other test process has used: Wine hands process IDs out again, so a
// folder named by the ID alone can be left over from an earlier run.
#pragma once

#include <windows.h>

#include <string>

namespace VyTest {

inline const std::string& ProcessUniqueSuffix()
{
    static const std::string suffix =
        std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    return suffix;
}

} // namespace VyTest
