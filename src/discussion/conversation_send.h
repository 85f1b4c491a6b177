#pragma once

#include "decision_asks.h"
#include "discussion_agent.h"
#include "discussion_mode.h"
#include "staffing_plans.h"
#include "workspace_coordinator.h"

#include "api/artifact_ref.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// Where a message goes and who coordinates there: what picks its default addressee.
struct SendScope
{
    DiscussionMode mode = DiscussionMode::workspace();
    std::optional<QString> discussionName;
    std::optional<QString> coordinatorAgentId;
    bool coordinatorResolved = false;
    std::optional<QString> roomID;
    std::optional<QString> boardID;
    std::optional<QString> taskID;
    std::optional<QString> roomCoordinatorAgentId;

    bool operator==(const SendScope &) const = default;
};

// A staffing answer as it is sent.
struct StaffingAnswerInput
{
    QString planId;
    QList<StaffingAssignment> assignments;
};

// The mentions a message is sent with: the caller's when given; else the room's or discussion's
// coordinator, else the workspace coordinator, when the coordinator check passes; else "all"
// when the fallback is allowed (never while the workspace coordinator is not known, and in a
// room only once its overrides are known and while it seats a team); then "all" expands to the
// room's seated agents.
QStringList messageMentions(const QStringList &given, const SendScope &scope,
                            const WorkspaceCoordinator &workspaceCoordinator,
                            bool roomOverridesResolved, const QList<DiscussionAgent> &agents,
                            const QStringList &seatedIds);

// The body of a person's message: topic "agent.message", type "human.message", the subject in
// object and discussion scopes, and the payload (text, mentions, attachments, the scope's names,
// the decision or staffing answer).
QJsonObject messageBody(const QString &trimmedText, const QStringList &mentions,
                        const QList<ArtifactRef> &attachments, const SendScope &scope,
                        const std::optional<DecisionAnswer> &decisionAnswer,
                        const std::optional<StaffingAnswerInput> &staffingAnswer);
