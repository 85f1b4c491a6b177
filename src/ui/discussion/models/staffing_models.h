#pragma once

#include "discussion/discussion_agent.h"
#include "discussion/staffing_plans.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PersonaReading;
class RoomBoardIndex;

// A persona of the room's team the person can pick for a row of a staffing plan.
struct StaffingCandidate
{
    QString recipeId;
    QString agentId;
    QString displayName;
    bool isCoordinator = false;

    bool operator==(const StaffingCandidate &) const = default;
};

// The personas of the team seated for the plan's board (the current team of its room when there
// is one), one per persona, the first agent met winning; the room's coordinator first, then by
// name ignoring case.
QList<StaffingCandidate> staffingCandidates(const QString &boardScope,
                                            const QList<DiscussionAgent> &roster,
                                            const std::optional<QString> &roomCoordinatorAgentId,
                                            const PersonaReading &recipes,
                                            const RoomBoardIndex *boards);

// The name of a recipe id: "unassigned" when empty, a candidate's name, the roster name of the
// agent bound to it, else the id's words capitalised ("senior-backend-dev": "Senior Backend Dev").
std::function<QString(const QString &)>
staffingNameResolver(const QList<StaffingCandidate> &candidates,
                     const QList<DiscussionAgent> &roster, const PersonaReading &recipes);

// The person's message confirming a plan: each row's work type and its owner's name.
QString staffingConfirmationText(const ParsedStaffingPlan &plan,
                                 const QList<StaffingAssignment> &assignments,
                                 const std::function<QString(const QString &)> &nameOf);
