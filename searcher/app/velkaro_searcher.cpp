// The searcher program.
#include "searcher/searcher_frame.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The command line is ignored; the searcher's result is the exit code.
    return VELKARO::Searcher::RunSearcher();
}
