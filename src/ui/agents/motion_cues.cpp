/*
 * Builds the card shown while an agent starts, and keeps the list of cards on show. The builder
 * gives up before gathering any text when the agent has no avatar index or its clip does not load.
 * The centre holds its cues newest first and signals only after the list has changed.
 */
#include "motion_cues.h"

#include "agents/admin/role_labels.h"
#include "discussion/discussion_agent.h"
#include "foundation/text_trimming.h"
#include "tallowin_kit/agent_intro.h"
#include "tallowin_kit/avatar_library.h"
#include "teams/recipe_store.h"

std::optional<TWMotionCue> TWMotionCue::starting(const DiscussionAgent &agent,
                                                 const RecipeStore &recipes, TWVideoCache &videos)
{
    const std::optional<int> index = recipes.avatarIndex(agent.agentId);
    if (!index)
        return std::nullopt;
    const QString resource = TallowinKit::waveAssetName(*index);
    if (!videos.load(resource, QStringLiteral("mp4")))
        return std::nullopt;
    const std::optional<AgentRecipe> persona = recipes.recipe(agent.agentId);

    // Read out as "Ada · Researcher · is starting up", or "Ada · is starting up" without a recipe.
    QStringList spoken {agent.displayName};
    if (persona)
        spoken.append(persona->role);
    spoken.append(QStringLiteral("is starting up"));

    TWMotionCue cue;
    cue.source = {TWMotionSource::Kind::Video, resource};
    cue.accessibility = spoken.join(QStringLiteral(" · "));
    cue.name = agent.displayName;
    // At most one role chip: a blank persona role falls back to the agent's first role that is not
    // blank.
    if (persona && !trimSpacesAndTabs(persona->role).isEmpty()) {
        cue.chips.append(persona->role);
    } else {
        for (const QString &role : agent.roles.value_or(QStringList())) {
            if (!trimSpacesAndTabs(role).isEmpty()) {
                cue.chips.append(roleLabel(role));
                break;
            }
        }
    }
    if (agent.model && !agent.model->isEmpty())
        cue.chips.append(TallowinKit::AgentIntro::displayName(*agent.model));
    if (persona)
        cue.detail = persona->tagline;
    cue.accentHex = agent.avatarColor;
    return cue;
}

void TWMotionCueCenter::show(const TWMotionCue &cue)
{
    m_active.prepend(cue);
    // Trimmed before the signal, so listeners do not see a seventh cue.
    while (m_active.size() > limit)
        m_active.removeLast();
    Q_EMIT activeChanged();
}

void TWMotionCueCenter::dismiss(const QUuid &id)
{
    if (m_active.removeIf([&id](const TWMotionCue &cue) { return cue.id == id; }) > 0)
        Q_EMIT activeChanged();
}
