#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs a task to its end on the event loop and returns its value or rethrows
// its exception (QCoro::waitFor does not come back from a task that throws).
namespace testsupport {

namespace detail {

template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template<>
struct Outcome<void>
{
    std::exception_ptr error;
    bool done = false;
};

template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T> *outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

template<typename T>
T await(QCoro::Task<T> task)
{
    detail::Outcome<T> outcome;
    auto running = detail::settle(std::move(task), &outcome);
    while (!outcome.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace testsupport
