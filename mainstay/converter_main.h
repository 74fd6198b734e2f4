// The converter's start-up, message loop and last line of defence: every exception that
// leaves start-up or a command ends here, is shown in a box and becomes the exit code.
#pragma once

#include <string>

namespace VELKARO {
namespace Mainstay {

namespace ExitCode {
enum : int {
    Normal = 0,
    OtherError = 1,
    InHouseError = 2,
    LanguageError = 3,
};
} // namespace ExitCode

// The command line without the program's own name, as WinMain gets it.
int RunConverter(const std::string& commandLine);

} // namespace Mainstay
} // namespace VELKARO
