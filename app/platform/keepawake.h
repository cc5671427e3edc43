#pragma once

#include <QCoroTask>

// Keeps the display from going to sleep for as long as the process runs. Where
// the system offers no way to ask (no session bus, say), it does nothing.
QCoro::Task<> keepDisplayAwake();
