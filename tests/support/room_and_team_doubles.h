/*
 * Answers lookups from public containers that a test fills directly, so no store, file or server
 * stands behind them. The containers are independent: filling one never updates another, and a
 * test that needs two views to agree sets both. The persona double can borrow a room index to
 * climb from a sub-board to its parent room. The override double is the one whose writes change
 * what it later answers; the index merely logs its rebuilds.
 */
#pragma once

#include "agents/providers/provider_registry.h"
#include "coordination/ports/room_board_index.h"
#include "foundation/agent_id.h"
#include "rooms/room_coordinator_override_registry.h"
#include "teams/persona_reading.h"

#include <QHash>
#include <QList>
#include <QSet>

// Test doubles of the room index, what screens read of the persona and team library, the room
// overrides and the provider registry, filled by the test.

struct FakeRoomBoardIndex : RoomBoardIndex
{
    QHash<QString, QString> parents; // sub-board -> parent room
    QHash<QString, QString> titles; // room -> title
    QHash<QString, QString> cardBoards; // card -> board
    QList<QList<WorkPackageSummaryDTO>> rebuilds;
    QSet<QString> terminalRooms; // closed or archived

    std::optional<QString> parentBoard(const QString &boardId) const override
    {
        // The id asked for is trimmed but the stored keys are not, so keys must be filled without
        // surrounding spaces. A missing key yields an empty string, which makes an unknown board
        // and one with an empty parent both answer none.
        const QString parent = parents.value(boardId.trimmed());
        return parent.isEmpty() ? std::nullopt : std::optional<QString>(parent);
    }
    std::optional<QString> roomForTask(const QString &cardId) const override
    {
        const QString board = cardBoards.value(cardId.trimmed());
        if (board.isEmpty())
            return std::nullopt;
        // Climbs one level at most: a card on "b1" gives "r1" when `parents` maps "b1" to "r1",
        // and "b1" itself when it has no parent.
        return parentBoard(board).value_or(board);
    }
    std::optional<QString> titleById(const QString &roomId) const override
    {
        // Tests for the key, not the text, so a room stored with an empty title still returns a
        // title. The id is matched untrimmed, unlike in `parentBoard`.
        return titles.contains(roomId) ? std::optional<QString>(titles.value(roomId))
                                       : std::nullopt;
    }
    // Parents, titles and cards stay as the test set them, whatever rooms arrive here.
    void rebuild(const QList<WorkPackageSummaryDTO> &rooms) override { rebuilds.append(rooms); }
    bool isClosed(const QString &roomId) const override
    {
        return terminalRooms.contains(roomId.trimmed());
    }
};

struct FakePersonaReading : PersonaReading
{
    QHash<QString, AgentRecipe> personas; // seated agent id (any case) -> persona
    QHash<QString, QSet<QString>> cast; // room -> canonical ids seated there
    // Borrowed, not owned: it must stay alive as long as `roomTeamAgentIds` may be called. Null
    // turns the retry off.
    const RoomBoardIndex *index = nullptr; // for the parent-room retry
    std::optional<QHash<QString, QSet<QString>>> currentTeam; // none: no current team
    QHash<QString, DeployedTeam> deployed; // room -> team
    QHash<QString, QString> teams; // room -> team id

    std::optional<AgentRecipe> recipe(const QString &agentId) const override
    {
        // A scan, since a hash lookup would be case-sensitive. Keys differing only in case would
        // make the match depend on the hash's unspecified order.
        for (auto it = personas.cbegin(); it != personas.cend(); ++it) {
            if (it.key().toLower() == agentId.toLower())
                return it.value();
        }
        return std::nullopt;
    }
    QSet<QString> castAgentIds(const QString &roomId) const override { return cast.value(roomId); }
    QSet<QString> roomTeamAgentIds(const std::optional<QString> &roomOrAlias) const override
    {
        if (!roomOrAlias || roomOrAlias->trimmed().isEmpty())
            return {};
        const QString room = roomOrAlias->trimmed();
        // The room's own cast wins, and the parent is asked only when that is empty. With "r1"
        // cast as {a} and "b1" under "r1", " b1 " is trimmed, finds no cast of its own and answers
        // {a}.
        if (!cast.value(room).isEmpty() || !index)
            return cast.value(room);
        const std::optional<QString> parent = index->parentBoard(room);
        return parent ? cast.value(*parent) : QSet<QString>();
    }
    std::optional<QSet<QString>>
    currentTeamAgentIds(const std::optional<QString> &roomId) const override
    {
        // None means there is no current team; an empty set means there is one, with nobody seated
        // in the room asked for.
        if (!currentTeam)
            return std::nullopt;
        if (roomId)
            return currentTeam->value(*roomId);
        // Without a room the answer is the union: {a, b} in one room and {b, c} in another give
        // {a, b, c}.
        QSet<QString> all;
        for (const QSet<QString> &seated : *currentTeam)
            all.unite(seated);
        return all;
    }
    std::optional<DeployedTeam> deployedTeam(const QString &roomId) const override
    {
        return deployed.contains(roomId) ? std::optional<DeployedTeam>(deployed.value(roomId))
                                         : std::nullopt;
    }
    QHash<QString, QString> teamByRoom() const override { return teams; }

    // Separate from `deployed`, which answers by room; `chosenTeamId` is likewise separate from
    // `currentTeam`.
    QList<DeployedTeam> deployedInRooms; // every deployed team, in order
    std::optional<QString> chosenTeamId; // the current team
    QList<DeployedTeam> deployedTeams() const override { return deployedInRooms; }
    std::optional<QString> currentTeamId() const override { return chosenTeamId; }

    QList<AgentRecipe> seated; // the personas holding a seat
    QList<AgentRecipe> seatedPersonas() const override { return seated; }

    QHash<QString, int> avatars; // agent id -> picture index
    QHash<QString, int> avatarByAgent() const override { return avatars; }
};

// Keeps overrides by room as the registry does (canonical ids; an unchanged coordinator or an
// empty id writes nothing; a clear is kept while unresolved) and records every write.
struct FakeRoomOverrides : RoomCoordinatorOverrideRegistry
{
    struct Write
    {
        QString room;
        std::optional<QString> agent; // none: cleared
        RoomCoordinatorChangeReason reason;
        bool operator==(const Write &) const = default;
    };

    QHash<QString, QString> byRoom;
    QSet<QString> cleared; // rooms whose record names no coordinator
    // Changes what `clearCoordinator` does for a room without an override: false records the
    // clear, true ignores it.
    bool resolved = false;
    QList<Write> writes;

    QHash<QString, QString> overrides() const override { return byRoom; }
    bool isResolved() const override { return resolved; }
    bool isExplicitlyCleared(const QString &roomId) const override
    {
        return cleared.contains(roomId);
    }
    void setCoordinator(const QString &roomId, const QString &agentId,
                        RoomCoordinatorChangeReason reason) override
    {
        const QString agent = canonicalAgentID(agentId);
        // The stored id is made canonical too, because a test may have put another spelling into
        // `byRoom` directly.
        if (roomId.isEmpty() || agent.isEmpty()
            || (byRoom.contains(roomId) && canonicalAgentID(byRoom.value(roomId)) == agent))
            return;
        byRoom.insert(roomId, agent);
        // Keeps a room from being both overridden and cleared. After a clear, setting the same
        // agent again counts as a change and is written.
        cleared.remove(roomId);
        writes.append({roomId, agent, reason});
    }
    void clearCoordinator(const QString &roomId, RoomCoordinatorChangeReason reason) override
    {
        // While unresolved, clearing "r1" twice records two writes. Once resolved, clearing an
        // overridden "r1" twice records one, as the first call removes the entry.
        if (roomId.isEmpty() || (!byRoom.contains(roomId) && resolved))
            return;
        byRoom.remove(roomId);
        cleared.insert(roomId);
        writes.append({roomId, std::nullopt, reason});
    }
};

struct FakeProviderRegistry : ProviderRegistry
{
    QList<ProviderDescriptor> rows;
    QList<EmbeddedModelInfo> models;

    std::optional<ProviderDescriptor> find(const QString &id) const override
    {
        // Ids match exactly, and the first of two rows sharing an id wins, so the order of `rows`
        // matters.
        for (const ProviderDescriptor &row : rows) {
            if (row.id == id)
                return row;
        }
        return std::nullopt;
    }
    std::optional<EmbeddedModelInfo> embeddedModel(const QString &repoId) const override
    {
        for (const EmbeddedModelInfo &model : models) {
            if (model.repoId == repoId)
                return model;
        }
        return std::nullopt;
    }
};
