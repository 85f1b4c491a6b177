#pragma once

#include "model_roads.h"

#include <QObject>

// Where a road that drops or replaces the workspace's models says so, before it drops any
// (`letGo`): the windows hand the screens over the workspace to `deleteLater()` at once and
// build them again over what replaces them. The models a road drops go by `deleteLater()` after
// that, so a signal that reaches a screen in between reads a model still alive, and the screen is
// gone before its model. Main thread; one for the run, held by the shell services.
class ScreenRelease final : public QObject
{
    Q_OBJECT
public:
    void letGo(ModelRoad road);

Q_SIGNALS:
    void lettingGo(ModelRoad road);
};
