#pragma once

#include "agents/recycler/context_recycler.h"

#include <QList>
#include <QVariantMap>

#include <functional>

class APIClient;
class BoardHoldRegistry;
class DefectCorpus;
class DispatchStateReading;
class InterruptedWorkReading;
class PersonaReading;
class RoomCoordinatorOverrides;
struct DiscussionAgent;

// What the context hand-off reads in the areas above the terminal host.
struct ContextHandoffReaders
{
    APIClient &api;
    const PersonaReading &recipes;
    // The selected workspace's room coordinator overrides.
    const RoomCoordinatorOverrides &roomOverrides;
    std::function<std::optional<QString>()> workspaceCoordinator;
    const DispatchStateReading &dispatchState;
    const InterruptedWorkReading &interrupted;
    // The stopped boards; a scope held there keeps its commitments out of the recap.
    const BoardHoldRegistry &boardHolds;
    // The defect corpus the coordinators' track record is read from.
    DefectCorpus &defects;
};

// The hand-off's sources over the rooms' detail read, the workspace facts, supervision's
// dispatch-state fact and note reader, and the seat map.
ContextHandoffSources contextHandoffSources(const ContextHandoffReaders &readers);

// The first roster row whose agent id, made canonical, equals the agent's.
std::optional<ContextRecycler::RosterRow> recycleRosterRow(const QList<DiscussionAgent> &agents,
                                                           const QString &agentId);

// The "twContextRecycle" notification's payload: "agentID", "displayName", "kind" (when
// known) and "cause".
QVariantMap contextRecyclePayload(const ContextRecycler::RosterRow &row, const QString &cause);
