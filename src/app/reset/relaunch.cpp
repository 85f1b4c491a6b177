#include "relaunch.h"

#include <atomic>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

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
