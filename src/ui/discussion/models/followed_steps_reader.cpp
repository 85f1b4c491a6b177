/*
 * Moves the progress of the followed Steps list by the reports found in chat. `scan` gathers the
 * chat events past its cursor, lets StepReportScan pick the reports out of them, and applies those
 * one by one to the progress stored under the scope's steps key. The cursor is kept between scans,
 * so an event already passed is not applied twice.
 */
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

FollowedStepsReader::FollowedStepsReader(WorkflowRecipeStore &steps,
                                         const TallowinKit::Clock &clock,
                                         const DiscussionScreenScope &scope)
    : m_steps(steps)
    , m_clock(clock)
    , m_scope(scope)
{ }

std::optional<WorkflowRecipe> FollowedStepsReader::followed() const
{
    // Outside a room nothing is followed, even if the store holds a list for the key.
    if (m_scope.inputs().roomID.value_or(QString()).isEmpty())
        return std::nullopt;
    return m_steps.activeRecipe(m_scope.stepsKey());
}

void FollowedStepsReader::stopFollowing()
{
    m_steps.disarm(m_scope.stepsKey());
    Q_EMIT followingChanged();
}

// A coordinator the server hosts does not move the steps from chat.
std::optional<QString> FollowedStepsReader::reportingCoordinator() const
{
    std::optional<QString> coordinator = m_scope.inputs().coordinatorAgentId;
    if (!coordinator)
        return std::nullopt;
    const QString key = canonicalAgentID(*coordinator);
    // The first agent whose canonical id matches decides. A coordinator absent from the list, or
    // listed without a kind, is still returned as reporting.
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
    // The scan also runs with nothing followed, with a step count of 0 and its last argument true.
    const std::optional<WorkflowRecipe> followed = this->followed();
    const int stepCount = followed ? int(followed->phases.size()) : 0;
    QList<StepReportScan::Line> lines;
    for (const CoordinationEvent &event : m_scope.model().events()) {
        // With the cursor at 40, event 40 is skipped and 41 is read; events that are not chat are
        // left out whatever their number.
        if (event.seq <= m_scanSeq || !isChatEventType(event.type))
            continue;
        lines.append(
            {event.seq, event.source, messageText(event), parseTimestamp(event.created_at)});
    }
    const StepReportScan::Result scanned
        = StepReportScan::scan(lines, m_scanSeq, reportingCoordinator(), stepCount, !followed);
    const QString scope = m_scope.stepsKey();
    // Each report sees what the one before it left; reports come only while a list is followed.
    for (const StepReportScan::Report &report : scanned.reports) {
        // Recipe and progress are fetched again for each report: two reports in one scan build on
        // each other, where a single copy taken before the loop would lose the first.
        const std::optional<WorkflowRecipe> recipe = m_steps.activeRecipe(scope);
        if (!recipe)
            continue;
        const WorkflowStepProgress stored = m_steps.progress(scope);
        const WorkflowStepProgress next
            = applyingReport(stored, report, int(recipe->phases.size()), m_clock.now());
        // Reports that change nothing cause no write to the store.
        if (next != stored)
            m_steps.setProgress(next, scope);
    }
    // Set after the reports are applied, and also when there were none.
    m_scanSeq = scanned.cursor;
}
