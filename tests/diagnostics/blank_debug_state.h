/*
 * Builds a complete set of inputs for the debug state reader in which each slot already holds a
 * callable, so a test can run the whole reader and swap in the few callables it cares about. Three
 * shared lambdas cover the slots that answer with nothing, false or an empty list; the remaining
 * slots get a lambda of their own, because their result type needs a real empty object or a fixed
 * word. The function returns a fresh value on each call, so changes made by one test do not reach
 * another.
 */
#pragma once

#include "diagnostics/debug_mirror/debug_state_builder.h"

namespace LoopbackTesting {

// State snapshot readers over a program with nothing in it: no agents, panes, teams, settings
// or tool files, the delivery loop never run. A test replaces the readers it is about.
inline DebugStateInputs blankDebugStateInputs()
{
    using In = DebugStateInputs;
    // Takes any arguments, so one lambda fits slots with different parameter lists. Its
    // std::nullopt converts to whichever optional type the slot returns; a slot that returns a
    // plain value needs a lambda of its own.
    const auto none = [](auto &&...) { return std::nullopt; };
    const auto no = [](auto &&...) { return false; };
    const auto noIDs = [](auto &&...) { return QStringList(); };
    // Designated initialisers must follow the order in which the members are declared, so a new
    // slot goes in at its declared place, not at the end. A few answers are not empty: ids are
    // still lower-cased, so "Nova" and "nova" stay one agent, and the approval mode and login item
    // status are words rather than empty strings.
    return {
        .agents = {.rosterAgents = [] { return QList<In::RosterAgent>(); },
                   .roomOfAgent = none,
                   .naming = none,
                   .canonicalAgentID = [](const QString &id) { return id.toLower(); },
                   .usage = [] { return QList<In::UsageReading>(); },
                   .liveHostIDs = noIDs},
        .terminals = {.terminalRuntimes = [] { return QList<In::TerminalRuntime>(); },
                      .ownedTerminalViews = [] { return qint64(0); },
                      .liveTerminalAgentIDs = noIDs,
                      .terminalChildCounts = [] { return In::ChildCounts(); },
                      .hasAttention = no,
                      .isPaused = no,
                      .isWaking = no,
                      .isBusy = no},
        .work = {.isThinking = no,
                 .workingEntry = none,
                 .isUnobserved = no,
                 .isAwaitingBackgroundTask = no,
                 .horizon = none},
        .flow = {.realtime = none,
                 .delivery = [] { return DebugStateSnapshot::DeliveryStatus(); },
                 .caches = [] { return DebugStateSnapshot::CacheCounters(); },
                 .replyArcs = [] { return QList<In::ReplyArc>(); },
                 .feed = none},
        .coordination = {.currentTeamId = none,
                         .deployedTeams = [] { return QList<In::DeployedTeam>(); },
                         .roomsWithTeams = noIDs,
                         .teamOfRoom = none,
                         .leadOfRoom = none,
                         .workspaceCoordinator = [] { return In::WorkspaceCoordinator(); },
                         .roomOverride = none,
                         .roomRecordsResolved = no,
                         .roomRecord = none,
                         .roomTeamAgentIDs = noIDs,
                         .parentRoom = none,
                         .currentTeamAgentIDs = none,
                         .isHeld = no},
        .settings = {.workspaceId = none,
                     .deviceUserID = [] { return QString(); },
                     .apiBaseURL = [] { return QString(); },
                     .approvalMode = [] { return QStringLiteral("all"); },
                     .preference = none,
                     .preferenceText = none,
                     .resolvedPATH = none,
                     .hostingLaunch = no,
                     .loginItemStatus = [] { return QStringLiteral("unknown"); },
                     .dashboardOpen = no},
        .health = {.helperRuntimeStatus = [] { return std::pair(false, false); },
                   .helperGroup = none,
                   .provisionError = none,
                   .sessionWorkspace = none,
                   .loadCredential = [](auto &&...) { return In::CredentialLookup::Unavailable; },
                   .clientConfigs
                   = [](auto &&...) { return QList<DebugStateSnapshot::ClientConfigState>(); }},
    };
}

} // namespace LoopbackTesting
