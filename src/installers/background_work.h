#pragma once

#include "foundation/pool_work.h"

// Runs blocking work on the shared thread pool and resumes the awaiting coroutine on its own
// thread with the result.
template<typename T> QCoro::Task<T> runInBackground(std::function<T()> work)
{
    return runOnPool(*QThreadPool::globalInstance(), std::move(work));
}
