#pragma once

#include "ui/onboarding/first_run/first_conversation_guide.h"

#include <QString>

#include <optional>
#include <utility>

class ComposerPrefill;

// The first message the guide proposes, handed to the conversation screen of its room or of the
// lobby through the composers' prefills (the screen takes it into its composer as it opens).
// A new proposal replaces one not yet taken. Main thread.
class FirstRunComposerPrefill
{
public:
    struct Prefill
    {
        FirstConversationGuide::PrefillTarget target;
        QString text;
        bool operator==(const Prefill &) const = default;
    };

    explicit FirstRunComposerPrefill(ComposerPrefill &prefill)
        : m_prefill(prefill)
    { }

    void propose(const QString &workspaceId, const Prefill &prefill);
    // The proposal still waiting for its screen; none once taken or replaced by another text.
    std::optional<Prefill> pending(const QString &workspaceId) const;

private:
    ComposerPrefill &m_prefill;
    std::optional<std::pair<QString, Prefill>> m_last;
};
