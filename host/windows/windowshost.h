#pragma once

#include "console.h"

class QWindow;

namespace lumaro::windows {

// Gives `window` the program icon and a title bar in the user's app theme as soon as its native
// window exists, and keeps the title bar following theme changes for as long as `window` lives.
void keepWindowThemed(QWindow &window);

} // namespace lumaro::windows
