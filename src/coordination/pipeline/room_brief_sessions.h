#pragma once

#include "coordination/supervision/board_scope.h"
#include "discussion/decision_record.h"
#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class CoordinatorDirectory;
class ProviderRegistry;
class RoomOpenQuestions;

namespace TallowinKit {
class Clock;
}

// What one agent's terminal session has been shown of a room.
struct BriefSession
{
    std::optional<QString> runtimeID; // the live pane's runtime when the session started
    std::optional<qint64> highWater; // the highest seq delivered with a brief
    std::optional<QDateTime> decisionsThrough;

    bool operator==(const BriefSession &) const = default;
};

// The room brief of each agent session, the cached binding decisions and board snapshots, and
// the coordinator context a room's coordinator gets with every dispatch. The dispatch enricher
// holds one and gives it the reads. Main thread.
class RoomBriefSessions final : public QObject
{
    Q_OBJECT
public:
    using Events = QList<TallowinKit::CoordinationEvent>;
    // The reads of the workspace: a room's messages and binding decisions, and the board
    // listing. A read that finds nothing (none, or `none()`'s) leaves that part of a brief out.
    struct WorkspaceReads
    {
        Required<QCoro::Task<std::optional<Events>>(QString workspaceId, QString room,
                                                    std::optional<qint64> after)>
            roomEvents;
        Required<QCoro::Task<std::optional<QList<DecisionRecord>>>(QString workspaceId,
                                                                   QString room)>
            decisions;
        // The list-tasks reply (status filter, limit, scope) as JSON text; none on failure.
        Required<QCoro::Task<std::optional<QString>>(std::optional<QString> status, int limit,
                                                     std::optional<QString> scope)>
            listTasks;

        static WorkspaceReads none();
    };
    // What a brief reads, all given when the sessions are made: the workspace's reads and what
    // the delivery service knows of the panes and the open asks.
    struct Sources
    {
        WorkspaceReads workspace;
        // The open asks of a scope, one waiting-on line each, agents by display name.
        Required<QStringList(const QString &scope, const QDateTime &now)> outstanding;
        // The runtime id of the agent's live pane (canonical id); none without one.
        Required<std::optional<QString>(const QString &agentId)> runtimeID;
        // One thread line of an event ("speaker: text"); none for an event without text.
        Required<std::optional<QString>(const TallowinKit::CoordinationEvent &)> threadLine;

        // Finds nothing: a brief holds nothing.
        static Sources none();
    };

    static constexpr std::chrono::seconds decisionsTTL {300};
    static constexpr std::chrono::seconds boardStatsCacheTTL {30};
    static inline const QString workspaceBoardKey = QStringLiteral("*workspace*");

    RoomBriefSessions(QString workspaceId, Sources sources, CoordinatorDirectory &directory,
                      const RoomOpenQuestions &questions, const ProviderRegistry &providers,
                      const TallowinKit::Clock &clock, QObject *parent = nullptr);

    // The brief for a dispatch of `event` to the agent; `roomScope` is the event's room scope
    // and `covers` the events its text already carries. Empty when there is nothing to tell.
    QCoro::Task<QString> roomBrief(TallowinKit::CoordinationEvent event, QString agentId,
                                   QSet<QString> covers, std::optional<QString> roomScope);
    QCoro::Task<std::optional<QList<DecisionRecord>>> cachedDecisions(QString room, QDateTime now);
    void cacheBoard(const std::optional<QString> &scope, const QString &listTasksJson);
    QCoro::Task<> refreshBoardIfStale(std::optional<QString> scope);
    // The preamble, the board readout and the room's board for the room's coordinator; empty
    // when the room has none.
    QString coordinatorContext(const TallowinKit::CoordinationEvent &event,
                               const std::optional<QString> &roomScope) const;

    // "*workspace*" unless the trimmed scope is an object id ("obj_" and a UUID).
    static QString boardCacheKey(const std::optional<QString> &scope);
    // The agent's canonical id, U+001F, and the brief room or else the subject scope.
    static QString sessionKey(const QString &agentId, const TallowinKit::CoordinationEvent &event,
                              const std::optional<QString> &briefRoom);

    const QHash<QString, BriefSession> &sessions() const { return m_sessions; }
    const QHash<QString, BoardScope::CacheEntry> &boardStats() const { return m_boardStats; }

private:
    std::optional<QString> briefRoom(const TallowinKit::CoordinationEvent &event,
                                     const std::optional<QString> &roomScope) const;
    bool isBoundToTeam(const std::optional<QString> &roomScope) const;

    const QString m_workspaceId;
    const Sources m_sources;
    CoordinatorDirectory &m_directory;
    const RoomOpenQuestions &m_questions;
    const ProviderRegistry &m_providers;
    const TallowinKit::Clock &m_clock;
    QHash<QString, BriefSession> m_sessions;
    QHash<QString, std::pair<QList<DecisionRecord>, QDateTime>> m_decisionsByRoom;
    QHash<QString, BoardScope::CacheEntry> m_boardStats;
};
