#pragma once

namespace lumaro::windows {

// The program is built for the GUI subsystem, so it starts without a console. Attaches to the
// console of the process that started it (a command prompt), or opens a new one while a
// debugger is attached, so that what the program writes to standard output and standard error
// can be seen.
void attachConsole();

} // namespace lumaro::windows
