#include "ui/discussion/models/followed_steps_reader.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "coordination/board/coordination_records.h"
#include "discussion/discussion_view_model.h"
#include "discussion/sender_attribution.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/steps/step_report_scan.h"

using TallowinKit::CoordinationEvent;

FollowedStepsReader::FollowedStepsReader(WorkflowRecipeStore *steps,
                                         const TallowinKit::Clock &clock,
                                         const DiscussionScreenScope &scope)
    : m_steps(steps)
    , m_clock(clock)
    , m_scope(scope)
{ }

std::optional<WorkflowRecipe> FollowedStepsReader::followed() const
{
    if (m_scope.inputs().roomID.value_or(QString()).isEmpty() || !m_steps)
        return std::nullopt;
    return m_steps->activeRecipe(m_scope.stepsKey());
}

void FollowedStepsReader::stopFollowing()
{
    if (!m_steps)
        return;
    m_steps->disarm(m_scope.stepsKey());
    Q_EMIT followingChanged();
}

// A coordinator the server hosts does not move the steps from chat.
std::optional<QString> FollowedStepsReader::reportingCoordinator() const
{
    std::optional<QString> coordinator = m_scope.inputs().coordinatorAgentId;
    if (!coordinator)
        return std::nullopt;
    const QString key = canonicalAgentID(*coordinator);
    for (const DiscussionAgent &agent : m_scope.model().agents()) {
        if (canonicalAgentID(agent.agentId) != key)
            continue;
        const std::optional<QString> kind
            = agent.kind ? std::optional<QString>(agent.kind->trimmed().toLower()) : std::nullopt;
        if (kind && TallowinKit::CoordinationContract::isServerHostedKind(kind))
            return std::nullopt;
        break;
    }
    return coordinator;
}

void FollowedStepsReader::scan()
{
    const std::optional<WorkflowRecipe> followed = this->followed();
    const int stepCount = followed ? int(followed->phases.size()) : 0;
    QList<StepReportScan::Line> lines;
    for (const CoordinationEvent &event : m_scope.model().events()) {
        if (event.seq <= m_scanSeq || !isChatEventType(event.type))
            continue;
        lines.append({event.seq, event.source, messageText(event).value_or(QString()),
                      parseTimestamp(event.created_at)});
    }
    const StepReportScan::Result scanned
        = StepReportScan::scan(lines, m_scanSeq, reportingCoordinator(), stepCount, !followed);
    const QString scope = m_scope.stepsKey();
    // Reports come only while a list is followed, so the store is there.
    for (const StepReportScan::Report &report : scanned.reports) {
        const std::optional<QString> recipeId = m_steps->activeByScope().value(scope);
        const std::optional<WorkflowRecipe> recipe
            = recipeId ? m_steps->recipe(*recipeId) : std::nullopt;
        if (!recipe)
            continue;
        const QDateTime at = report.at.value_or(m_clock.now());
        const WorkflowStepProgress stored = m_steps->progress(scope);
        const int n = int(recipe->phases.size());
        WorkflowStepProgress next = stored;
        if (stored.runStartedAt && at < *stored.runStartedAt) {
            continue; // a report of an earlier run
        } else if (stored.current > n && report.step == 1) {
            if (!stored.at || !(at > *stored.at))
                continue;
            next.current = 1;
            next.source = WorkflowStepProgress::Source::reported(report.by);
            next.at = at;
            next.run = stored.run + 1;
            next.runStartedAt = stored.at;
        } else if (report.step >= 1 && report.step <= n && report.step > stored.current) {
            next.current = report.step;
            next.source = WorkflowStepProgress::Source::reported(report.by);
            next.at = at;
        }
        if (next != stored)
            m_steps->setProgress(next, scope);
    }
    m_scanSeq = scanned.highWater;
}
