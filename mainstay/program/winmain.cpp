// The converter program.
#include "mainstay/converter_main.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    // A null command line reaches the converter as an empty string.
    return VELKARO::Mainstay::RunConverter(commandLine ? commandLine : "");
}
