#pragma once

#include <QString>

// Identity of a calling till.
struct PosSource
{
    QString account;
    QString tablet;

    QString id() const { return account + u':' + tablet; }
};
