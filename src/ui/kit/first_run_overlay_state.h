#pragma once

#include <QObject>

// What the first-run overlays show right now, as the screens beneath them read it (the journal's
// empty state hides its button while the first-deploy overlay is up; the composer's first-message
// cue, other hints and invitations wait while either card shows). Onboarding's first-run cards
// implement it; this default shows no overlay.
class FirstRunOverlayState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The card that walks the person through deploying a first team.
    virtual bool firstDeployVisible() const { return false; }
    // The card that leads from a first deployed team to its first reply.
    virtual bool firstConversationVisible() const { return false; }
    // Raised by one at each replay of onboarding; 0 at every launch.
    virtual int conversationReplayEpoch() const { return 0; }

Q_SIGNALS:
    // After any of the three changes.
    void changed();
    void conversationReplayEpochChanged();
};
