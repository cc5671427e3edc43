#include "keepawake.h"

#include <windows.h>

QCoro::Task<> keepDisplayAwake()
{
    // Called from the one GUI thread, which lives as long as the process.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    co_return;
}
