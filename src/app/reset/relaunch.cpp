#include "relaunch.h"

#include <atomic>

namespace {
std::atomic<bool> g_relaunchInProgress {false};
}

bool relaunchInProgress()
{
    return g_relaunchInProgress.load();
}

void setRelaunchInProgress(bool inProgress)
{
    g_relaunchInProgress.store(inProgress);
}
