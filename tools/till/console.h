#pragma once

#include <QString>

#include <cstdio>

// What the tool prints: answers on standard output, advice and errors on standard error.
inline void say(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

inline void warn(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stderr);
    std::fflush(stderr);
}
