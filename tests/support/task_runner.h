#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace TestSupport {

using namespace std::chrono_literals;

// Real time a test may wait for something on the event loop. A stuck coroutine or a
// missing signal fails the test instead of hanging it.
inline constexpr std::chrono::milliseconds defaultBound = 10s;
// What a program test may wait for work a loaded machine delays many times over: the program's
// start and first workspace, agents' CLIs coming online, a screen built over the stand-in's
// replies. Two processors busy beside the sanitizers take 40 times an idle machine's time, and
// more; a wait still ends as soon as what it reads holds.
inline constexpr std::chrono::milliseconds programBound = 180s;

// Spins the event loop until `done` holds or `bound` passes; returns whether it held.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds bound = defaultBound);

// Runs the event loop for a short while (lets queued events and sockets move on).
void processEventsFor(std::chrono::milliseconds duration);

namespace detail {
template<typename T> struct TaskOutcome
{
    bool finished = false;
    std::optional<T> value;
};
template<> struct TaskOutcome<void>
{
    bool finished = false;
};
} // namespace detail

// Runs a task to completion within `bound`; the value, or nullopt (with a test failure) if it
// did not finish in time.
template<typename T>
std::optional<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = defaultBound)
{
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto driver = [](QCoro::Task<T> inner,
                     std::shared_ptr<detail::TaskOutcome<T>> out) -> QCoro::Task<void> {
        out->value.emplace(co_await std::move(inner));
        out->finished = true;
    };
    auto running = driver(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->finished; }, bound)) {
        ADD_FAILURE() << "task did not finish within " << bound.count() << " ms";
        return std::nullopt;
    }
    return std::move(outcome->value);
}

// Starts a task and returns its outcome slot, filled when it finishes.
template<typename T> std::shared_ptr<std::optional<T>> startTask(QCoro::Task<T> task)
{
    auto slot = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(inner));
    }(std::move(task), slot);
    return slot;
}

// The void form: true when the task finished within `bound`.
bool runTask(QCoro::Task<void> task, std::chrono::milliseconds bound = defaultBound);

} // namespace TestSupport
