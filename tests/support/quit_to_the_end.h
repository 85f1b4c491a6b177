#pragma once

#include "app/quit_sequence.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <functional>

namespace TestSupport {

// Runs the program's quit without asking and waits for its end, calling `atTheRequest` right
// after the request (the panes are gone by the end). A test that stops at the request leaves the
// quit's last reports suspended, and the leak check reads their frames as leaks.
inline bool quitToTheEnd(QuitSequence &quit, const std::function<void()> &atTheRequest = {})
{
    QSignalSpy ended(&quit, &QuitSequence::terminated);
    quit.setSkipQuitConfirmation(true);
    quit.requestQuit();
    if (atTheRequest)
        atTheRequest();
    return waitUntil([&] { return !ended.isEmpty(); });
}

} // namespace TestSupport
