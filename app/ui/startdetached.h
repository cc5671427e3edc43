#pragma once

#include <QCoroTask>

// Lets a write started from a control run on its own. A failure leaves the
// stored value, which the controls go on showing, so nothing is reported.
inline void startDetached(QCoro::Task<> task)
{
    [](QCoro::Task<> task) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
        }
    }(std::move(task));
}
