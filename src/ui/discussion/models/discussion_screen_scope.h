#pragma once

#include "discussion/discussion_agent.h"
#include "discussion/discussion_mode.h"
#include "rooms/board/room_blocked_queue.h"

#include "tallowin_kit/wire_records.h"

#include <QSet>
#include <QString>

#include <optional>

class DiscussionViewModel;

// What the screen that embeds a conversation passes in; never changed by the conversation.
struct DiscussionScreenInputs
{
    DiscussionMode mode = DiscussionMode::workspace();
    std::optional<QString> discussionName;
    // The scope's coordinator; in a direct message the agent at the other end.
    std::optional<QString> coordinatorAgentId;
    bool coordinatorResolved = true;
    std::optional<QString> roomID;
    std::optional<QString> boardID;
    std::optional<QString> taskID;
    std::optional<QString> roomCoordinatorAgentId;
    // Cards of the room's board still to do; none while the board is not loaded.
    std::optional<QSet<QString>> unstartedCardIDs;
    bool awaitsBoard = false;
    std::optional<QString> pulseScope;
    // The room's cards blocked on an answer; none outside rooms.
    std::optional<QList<RoomBlockedQueue::BlockedCard>> blockedCards;

    bool operator==(const DiscussionScreenInputs &) const = default;
};

// The scope one conversation screen shows, as the embedding screen gave it, with its open
// conversation: its names, the keys its state is filed under, and the agents and messages it
// names. Every object of the screen reads it; only the screen replaces the inputs.
class DiscussionScreenScope
{
public:
    DiscussionScreenScope(DiscussionViewModel &model, DiscussionScreenInputs inputs);

    DiscussionViewModel &model() const { return m_model; }
    const DiscussionScreenInputs &inputs() const { return m_inputs; }
    // Takes the new inputs and gives back the ones before.
    DiscussionScreenInputs replaceInputs(DiscussionScreenInputs inputs);
    const QString &workspaceId() const;

    // "Lobby", a direct message's agent, or the name the embedding screen gave.
    QString name() const;
    bool isDirectMessage() const;
    std::optional<DiscussionAgent> dmCounterpart() const;
    std::optional<DiscussionAgent> coordinatorAgent() const;
    std::optional<TallowinKit::CoordinationEvent>
    parentEvent(const TallowinKit::CoordinationEvent &message) const;
    // Whether a roster agent with this canonical id is exactly "online".
    bool isAgentOnline(const QString &canonicalId) const;

    // The key drafts, prefills and armed answers are filed under: the mode's id, "" in the Lobby.
    QString key() const;
    // The scope's name in the feed probe's readings: the mode's id, "general" in the Lobby.
    QString probeKey() const;
    // The scope Steps are read and written under: the board, else the room, else "__general__".
    QString stepsKey() const;
    // The room's board (else the room) a stop or an answer holds; none outside rooms.
    std::optional<QString> roomScope() const;
    // The discussion templates apply to and decisions are filed under: a discussion's id, none
    // in a direct message, the Lobby or an object's conversation.
    std::optional<QString> orchestratedDiscussionId() const;

    // Gives the model's send scope the names and coordinator, and for a send also the room,
    // board and card.
    void handOver(bool includingRoom) const;

private:
    DiscussionViewModel &m_model;
    DiscussionScreenInputs m_inputs;
};
