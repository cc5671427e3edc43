#pragma once

#include "options.h"

#include <QCoroTask>

// Runs the command of the command line; yields the exit code
// (0 done, 1 refused or unreachable, 2 a file or folder that cannot be used).
QCoro::Task<int> runCommand(const Options &options);
