#pragma once

#include "ui/kit/first_run_overlay_state.h"

// First-run cards a test raises and lowers, as the screens beneath them read them.
class ScriptedFirstRunOverlays final : public FirstRunOverlayState
{
public:
    bool firstDeployVisible() const override { return deploy; }
    bool firstConversationVisible() const override { return conversation; }
    void set(bool deployVisible, bool conversationVisible)
    {
        deploy = deployVisible;
        conversation = conversationVisible;
        Q_EMIT changed();
    }
    bool deploy = false;
    bool conversation = false;
};
