#pragma once

#include "agents/live_state/agent_live_state.h"
#include "agents/ports/agent_usage.h"
#include "discussion/discussion_agent.h"
#include "ui/kit/status_views.h"

#include <QString>

#include <optional>

// The provider's name for a kind: Claude, Codex, Cursor, Ollama, OpenAI; any other kind with
// its first letter upper-cased.
QString agentProviderName(const QString &kind);

// Everything the agent stat card says, derived afresh from the roster row (or, when known, the
// agent's one state), the agent's usage reading, whether it is paused and whether its console
// window exists.
struct AgentStatCardModel
{
    struct Inputs
    {
        DiscussionAgent agent;
        std::optional<AgentUsageReading> reading;
        bool paused = false;
        bool hasWindow = false;
        // The usage meter's assumed window for the agent's kind and model.
        std::optional<qint64> assumedWindow;
        // The agent's one state, as its participant row reads it; none: the row's presence.
        std::optional<AgentLiveStateInputs> live;
    };

    explicit AgentStatCardModel(Inputs inputs);

    bool online() const;
    bool local() const;
    QString statusWord() const;
    TWStatus statusTone() const;
    std::optional<QString> subtitle() const;
    QString usageLine() const;
    QString availableText() const;
    QString contextLabel() const;
    bool launchable() const;
    bool powerEnabled() const;
    QString powerHelp() const;
    QString powerLabel() const;
    QString consoleHelp() const;
    QString accessibleLabel() const;

    Inputs inputs;
};
