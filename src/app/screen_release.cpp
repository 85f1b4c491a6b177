#include "screen_release.h"

#include "shell_logging.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void ScreenRelease::letGo(ModelRoad road)
{
    qCInfo(lcShell).noquote() << "[lifetimes]" << modelRoad(road).name
                              << "- the screens over the workspace let go";
    Q_EMIT lettingGo(road);
}
