/*
 * Turns one agent's inputs into the words, tone and button states that a stat card shows. Nothing
 * is cached: the getters read the inputs again, so a changed input shows at the next call.
 * Presence is settled in one place, and the status word, the tone and the power texts build on it.
 * A known live state outranks the status on the roster row. The usage line falls back in steps,
 * from a measured context to an assumed window to the session's token total.
 */
#include "ui/agents/models/agent_stat_card_model.h"

#include "agents/adapters/coding_tools.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/terminal/stop_texts.h"
#include "usage/token_counts.h"

// The tool table is asked first, so a kind it knows never reaches the fallbacks. Of the rest,
// "openai" matches in any letter case, and another kind changes only its first letter: "fooBar"
// gives "FooBar".
QString agentProviderName(const QString &kind)
{
    if (const CodingTool *tool = CodingTools::find(kind))
        return tool->providerName;
    if (kind.toLower() == QLatin1String("openai"))
        return QStringLiteral("OpenAI");
    if (kind.isEmpty())
        return kind;
    return kind.left(1).toUpper() + kind.mid(1);
}

AgentStatCardModel::AgentStatCardModel(Inputs inputs)
    : inputs(std::move(inputs))
{ }

bool AgentStatCardModel::online() const
{
    // With a live state the row's status is not read at all, even when the two disagree.
    if (inputs.live)
        return isPresent(agentLiveState(*inputs.live));
    return inputs.agent.effectiveStatus == QStringLiteral("online");
}

bool AgentStatCardModel::local() const
{
    return inputs.agent.kind && CodingTools::runsLocalModels(*inputs.agent.kind);
}

QString AgentStatCardModel::statusWord() const
{
    if (inputs.live) {
        // States without a word of their own break out to the presence check below. They are
        // listed instead of caught by a default, so a compiler can warn when a state is added.
        switch (agentLiveState(*inputs.live)) {
        case AgentLiveState::Starting:
            return QStringLiteral("Waking");
        case AgentLiveState::NeedsYou:
            // A state that needs the user but carries no need reads as an Answer need.
            return AgentRowState::needLabel(
                inputs.live->need.value_or(TerminalAttention::Need::Answer));
        case AgentLiveState::Exited:
            return endedLabel(inputs.live->end);
        case AgentLiveState::Offline:
        case AgentLiveState::Paused:
        case AgentLiveState::Stopped:
        case AgentLiveState::Working:
        case AgentLiveState::Ready:
            break;
        }
    }
    if (!online())
        return QStringLiteral("Offline");
    return inputs.paused ? StopTexts::pausedLabel : QStringLiteral("Online");
}

TWStatus AgentStatCardModel::statusTone() const
{
    // Tested before presence, so this state warns whatever presence says. Waking and ended agents
    // have no tone of their own and take theirs from presence and the pause flag.
    if (inputs.live && agentLiveState(*inputs.live) == AgentLiveState::NeedsYou)
        return TWStatus::Warning;
    if (!online())
        return TWStatus::Neutral;
    return inputs.paused ? TWStatus::Warning : TWStatus::Success;
}

std::optional<QString> AgentStatCardModel::subtitle() const
{
    QStringList parts;
    if (inputs.agent.kind)
        parts.append(agentProviderName(*inputs.agent.kind));
    // The row's model wins; the reading's stands in only when the row has none or an empty one.
    if (inputs.agent.model && !inputs.agent.model->isEmpty())
        parts.append(*inputs.agent.model);
    else if (inputs.reading && inputs.reading->model && !inputs.reading->model->isEmpty())
        parts.append(*inputs.reading->model);
    const QString joined = parts.join(QStringLiteral(" · "));
    // The joined text is tested, not the list: an empty kind alone leaves one part in the list but
    // no text.
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

QString AgentStatCardModel::usageLine() const
{
    if (inputs.reading && inputs.reading->context) {
        const ContextFill &fill = *inputs.reading->context;
        return formatTokenCount(fill.used) + QStringLiteral(" of ") + formatTokenCount(fill.window)
            + QStringLiteral(" context");
    }
    if (inputs.assumedWindow)
        return QStringLiteral("≈") + formatTokenCount(*inputs.assumedWindow)
            + QStringLiteral(" context window · live usage not reported");
    if (inputs.reading) {
        const TokenUsage &lifetime = inputs.reading->lifetime;
        // Inputs of 1000, 200 and 300 give 1500. A total of zero falls through to the no-data
        // line.
        const qint64 total = lifetime.input + lifetime.output + lifetime.cacheCreate;
        if (total > 0)
            return formatTokenCount(total) + QStringLiteral(" tokens used this session");
    }
    return QStringLiteral("No usage data yet.");
}

QString AgentStatCardModel::availableText() const
{
    // A local model shows as fully available even when a reading has a context.
    if (local())
        return QStringLiteral("100%");
    if (inputs.reading && inputs.reading->context)
        return QString::number(contextPercentLeft(*inputs.reading->context)) + QLatin1Char('%');
    return QStringLiteral("—");
}

QString AgentStatCardModel::contextLabel() const
{
    if (inputs.reading && inputs.reading->context) {
        const ContextFill &fill = *inputs.reading->context;
        return QStringLiteral("Context %1% used, %2% available")
            .arg(contextPercentUsed(fill))
            .arg(contextPercentLeft(fill));
    }
    return usageLine();
}

bool AgentStatCardModel::launchable() const
{
    // An existing console window is enough here, even without a CLI kind. The power button does
    // not count the window and looks at presence instead.
    return inputs.hasWindow || inputs.agent.cliKind().has_value();
}

bool AgentStatCardModel::powerEnabled() const
{
    // An online agent can be shut down without a CLI kind; an offline one needs a kind to be
    // woken.
    return online() || inputs.agent.cliKind().has_value();
}

QString AgentStatCardModel::powerHelp() const
{
    const QString &name = inputs.agent.displayName;
    if (online())
        return QStringLiteral("Shut down ") + name;
    if (inputs.agent.cliKind())
        return QStringLiteral("Wake ") + name;
    return QStringLiteral("This agent can't be launched");
}

QString AgentStatCardModel::powerLabel() const
{
    return (online() ? QStringLiteral("Shut down ") : QStringLiteral("Wake "))
        + inputs.agent.displayName;
}

QString AgentStatCardModel::consoleHelp() const
{
    if (launchable())
        return QStringLiteral("Activate ") + inputs.agent.displayName
            + QStringLiteral(" and open its console");
    return QStringLiteral("This agent can't be launched");
}

QString AgentStatCardModel::accessibleLabel() const
{
    return inputs.agent.displayName + QStringLiteral(" stats, ") + statusWord();
}
