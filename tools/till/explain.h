#pragma once

#include "display.h"

#include <QString>

// One line that tells the person at the till what a refusal means and what to do.
// `path` is the API path that was called; `keyGiven` whether a pairing key was sent.
QString explain(const Answer &answer, const QString &path, bool keyGiven, const QString &address);
