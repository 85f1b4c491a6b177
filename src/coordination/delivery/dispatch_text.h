#pragma once

#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct WorkflowRecipe;
struct WorkflowStepProgress;

// The text an agent receives for an event, and the texts around it. Agent-facing texts are one
// line: the message is flattened, hints follow as blocks that begin with blanks.

// The pieces of the text cut at every line feed, carriage return and tab (CR LF is one cut); at
// most `maxSplits` cuts (negative: no limit), the rest staying in the last piece; empty pieces
// dropped when `omitEmpty`.
QStringList lineSegments(const QString &text, int maxSplits = -1, bool omitEmpty = true);

// Whether the agent is among the message's addressees: no mentions (after dropping "human" and
// "human.message") or "all" address everyone; else a mention equal to the agent's canonical id
// or to its name.
bool mentionsAgent(const TallowinKit::CoordinationEvent &event, const QString &agentId,
                   const std::optional<QString> &agentName = std::nullopt);

// "<name> — " when the message names neither the agent, nor "everyone", nor the word "all";
// else empty.
QString addresseeNote(const QString &agentName, const std::optional<QString> &messageText);

struct DispatchTextOptions
{
    // The agent replies by printing sentinel blocks in its pane (an Ollama pane).
    bool sentinelEgress = false;
    // The room the event's board belongs to, when the board is part of a larger room.
    std::optional<QString> parentRoomId;
    // The broadcast show has viewers.
    bool liveAudience = false;
    // The event addresses this agent, so a card it names is handed over.
    bool includeHandOff = false;
    // For the date note of sentinel-egress agents, shown in the local time zone.
    QDateTime now;
};

// The message on one line followed by its hint blocks.
QString dispatchText(const TallowinKit::CoordinationEvent &event,
                     const DispatchTextOptions &options);

// The steps reminder for an agent working a request through a Steps list.
QString workflowStepsBrief(const WorkflowRecipe &recipe, const WorkflowStepProgress &progress);
// The coordinator's version: the whole list, where the board is and how cards are stamped.
QString workflowStepsBoardText(const WorkflowRecipe &recipe, const WorkflowStepProgress &progress);
// How the other agents stamp their cards with a step; empty for sentinel-egress agents.
QString stepStampingText(const WorkflowRecipe &recipe, const WorkflowStepProgress &progress,
                         bool sentinelEgress);
// For an agent holding the planning role on a board: the plan is the card list.
QString planningRoleText(bool holdsPlanningRole, const std::optional<QString> &boardId);
// For an agent of a room another agent coordinates.
QString nonCoordinatorReminder(const QString &coordinatorName);
