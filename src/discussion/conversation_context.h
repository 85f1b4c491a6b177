#pragma once

#include "discussion_agent.h"
#include "foundation/hook.h"
#include "workspace_coordinator.h"

#include "tallowin_kit/clock.h"
#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class AgentThinkingState;
class AgentWorkingState;
class BugReportRecording;
class DiscussionTranscriptCache;
class FirstMessageMilestone;
class HostedProjectStampReading;
class HumanSendLedger;
class ReplyArcRegistry;

// What a conversation reads of the workspace roster (the realtime roster store implements it).
class RosterReading
{
public:
    virtual ~RosterReading() = default;
    virtual const QList<DiscussionAgent> &agents() const = 0;
    virtual const WorkspaceCoordinator &coordinator() const = 0;
};

// The fan-out of realtime wakes (the realtime wake centre implements it): every callback runs
// on each wake of the workspace.
class WakeSubscribing
{
public:
    virtual ~WakeSubscribing() = default;
    virtual QUuid subscribe(std::function<void()> callback) = 0;
    // An unknown token is ignored.
    virtual void unsubscribe(const QUuid &token) = 0;
};

// What conversations report to and read from the subsystems around them. Each hook keeps its
// default until its subsystem is built (and the delivery hooks while delivery is stopped); the
// registries are there from the start. The composition root owns the one instance.
struct ConversationNeighbours
{
    ReplyArcRegistry &replyArcs;
    AgentThinkingState &thinking;
    AgentWorkingState &working;
    // Where guessed sender names are reported, and the publishing stamps' reader.
    BugReportRecording &claims;
    const HostedProjectStampReading &hostedStamps;
    HumanSendLedger &sendLedger;
    // Installed by the delivery service while it runs: a person's message to deliver at once,
    // and a permission request decided here.
    Hook<void(const TallowinKit::CoordinationEvent &)> humanMessagePostedHook;
    Hook<void(const QString &permissionRequestId)> permissionDecidedHook;
    // Whether the room coordinator overrides finished their first pull (by default no overrides
    // are kept, so nothing to wait for).
    Hook<bool()> roomOverridesResolved {[] { return true; }};
    // The agents seated in a room (the current deployed team's seats, else the bound team's),
    // and the names kept for retired agents by client id; none by default.
    Hook<QStringList(const std::optional<QString> &roomId)> roomAgentIds {
        [](const std::optional<QString> &) { return QStringList(); }};
    Hook<QHash<QString, QString>()> retiredNames {[] { return QHash<QString, QString>(); }};
    // Whether a kind names a cloud or embedded inference provider.
    ProviderKindCheck isProviderKind;
    // The milestones of a first agent reply and a first shared artifact.
    Hook<void(const QList<TallowinKit::CoordinationEvent> &, const QList<DiscussionAgent> &,
              const std::optional<QString> &)>
        observeAgentReply;
    Hook<void(const QList<TallowinKit::CoordinationEvent> &)> observeArtifacts;
};

// Everything a conversation model is given besides its service and scope. The composition root
// holds one per selected workspace; every member must outlive the models made from it.
struct ConversationContext
{
    TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
    RosterReading &roster;
    WakeSubscribing &wake;
    DiscussionTranscriptCache &transcripts;
    FirstMessageMilestone &firstMessage;
    ConversationNeighbours &neighbours;
};
