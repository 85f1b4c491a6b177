#pragma once

#include <QObject>

// What the first-run overlays show right now, as the journal beneath them reads it (its empty
// state hides its button while the first-deploy overlay is up). Onboarding's first-run guides
// implement it; until they are built this default shows no overlay.
class FirstRunOverlayState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The overlay that walks the person through deploying a first team.
    virtual bool firstDeployVisible() const { return false; }

Q_SIGNALS:
    void changed();
};
