#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QObject>

#include <optional>

namespace TallowinKit {
class Clock;
}
class DiscussionScreenScope;

// The Steps list a room's conversation follows, read under the scope's Steps key: which list,
// the person stopping it, and the coordinator's step reports read from chat to move its progress
// (only forward, or on to a new run). Main thread.
class FollowedStepsReader : public QObject
{
    Q_OBJECT
public:
    FollowedStepsReader(WorkflowRecipeStore &steps, const TallowinKit::Clock &clock,
                        const DiscussionScreenScope &scope);

    // The list a room follows; none outside rooms.
    std::optional<WorkflowRecipe> followed() const;
    // The person stops following the list: only this scope is disarmed.
    void stopFollowing();
    // Reads the coordinator's step reports in messages not scanned yet and moves the scope's
    // progress.
    void scan();
    // The newest seq scanned; never goes back, kept across scopes.
    qint64 scanSeq() const { return m_scanSeq; }

Q_SIGNALS:
    void followingChanged();

private:
    std::optional<QString> reportingCoordinator() const;

    WorkflowRecipeStore &m_steps;
    const TallowinKit::Clock &m_clock;
    const DiscussionScreenScope &m_scope;
    qint64 m_scanSeq = 0;
};
