#include "console.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace lumaro::windows {

namespace {

// A stream that the parent redirected (a pipe or a file) already has a descriptor and keeps it;
// only a stream with nowhere to go is pointed at the console.
void toConsole(FILE *stream, bool always)
{
    if (!always && _fileno(stream) >= 0)
        return;
    FILE *reopened = nullptr;
    freopen_s(&reopened, "CONOUT$", "w", stream);
}

void reopenStandardStreams(bool always)
{
    toConsole(stdout, always);
    toConsole(stderr, always);
    // The C++ stream objects may have failed on the old, unusable streams.
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

} // namespace

void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        reopenStandardStreams(false);
        return;
    }
    if (IsDebuggerPresent() && AllocConsole())
        reopenStandardStreams(true);
}

} // namespace lumaro::windows
