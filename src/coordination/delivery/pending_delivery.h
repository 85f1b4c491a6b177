#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class BoardHoldRegistry;
class DeliveryReceipts;
class DispatchTelemetrySink;
class MessageDeliveryRegistry;
class RoomBoardIndex;
class TerminalRegistry;

namespace TallowinKit {
class Clock;
}

// The text typed into an agent's pane for an event, the thread it answers and the events it
// folds in.
struct EnrichedDispatch
{
    QString text;
    std::optional<QString> threadRoot;
    QSet<QString> covers;
    bool operator==(const EnrichedDispatch &) const = default;
};

// Held events per canonical agent id, in the order they were stashed.
using HeldDeliveries = QHash<QString, QList<TallowinKit::CoordinationEvent>>;

// An event's subject and payload room, each trimmed, blank ones left out.
QStringList deliveryScopeKeys(const TallowinKit::CoordinationEvent &event);
// Whether a delivery scope of the event is a stopped board.
bool isBoardStopped(const TallowinKit::CoordinationEvent &event, const QSet<QString> &held);

// The file of held deliveries: "pending-delivery/<workspace>.json" in the data folder, private
// to the user, deleted when nothing is held.
namespace PendingDeliveryStore {

constexpr int schemaVersion = 1;
constexpr qint64 maximumAgeSeconds = 1800;

// The workspace id is made a file name one to one, so two workspaces never share a file.
QString filePath(const QString &workspaceId);
void save(const QString &workspaceId, const HeldDeliveries &byAgent);
// An entry that does not decode is skipped; another schema version reads as empty. Events
// older than 1800 s are dropped.
HeldDeliveries load(const QString &workspaceId, const QDateTime &now);
// Each agent's events as a JSON object of arrays, and back: an event that does not decode is
// skipped alone, and an agent left with none is left out.
QJsonObject toJson(const HeldDeliveries &byAgent);
HeldDeliveries fromJson(const QJsonObject &object);
// Seconds since the event was created; 0 when its time does not read.
qint64 ageSeconds(const TallowinKit::CoordinationEvent &event, const QDateTime &now);
HeldDeliveries dropStale(const HeldDeliveries &byAgent, const QDateTime &now, qint64 maximumAge);
HeldDeliveries removingEvents(const QSet<QString> &ids, const HeldDeliveries &byAgent);
HeldDeliveries removingEvent(const QString &eventId, const QString &agent,
                             const HeldDeliveries &byAgent);

} // namespace PendingDeliveryStore

// What a flush needs of the delivery service; each does nothing (or answers none or false)
// until it is installed and once the service is gone.
struct FlushHooks
{
    Hook<QCoro::Task<>()> refreshRoomIndex {[]() -> QCoro::Task<> { co_return; }};
    // None holds the event.
    Hook<QCoro::Task<std::optional<EnrichedDispatch>>(TallowinKit::CoordinationEvent,
                                                      QString agentId)>
        compose {[](TallowinKit::CoordinationEvent,
                    QString) -> QCoro::Task<std::optional<EnrichedDispatch>> {
            co_return std::nullopt;
        }};
    Hook<void(const QString &agentId, const std::optional<QString> &scope)> rememberScope;
    Hook<void(const TallowinKit::CoordinationEvent &, const QString &agentId)> noteDispatched;
    Hook<bool(const TallowinKit::CoordinationEvent &)> isFromScopeCoordinator {
        [](const TallowinKit::CoordinationEvent &) { return false; }};
    // A restart carried it: the last run typed it before the quit.
    Hook<bool(const QString &eventId)> isCarried {[](const QString &) { return false; }};
};

// Deliveries held for agents without a pane on this computer, per agent, saved to the
// workspace's file, and typed in order once the agent's pane is ready. Main thread.
class PendingDeliveryQueue final : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxPerAgent = 20;

    struct Collaborators
    {
        TerminalRegistry &registry;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        const BoardHoldRegistry &boardHolds;
        MessageDeliveryRegistry &receipts;
        const RoomBoardIndex *boardIndex = nullptr; // none: rooms are not judged
    };

    PendingDeliveryQueue(QString workspaceId, Collaborators collaborators,
                         QObject *parent = nullptr);

    const QString &workspaceId() const { return m_workspaceId; }

    // Holds the event for each addressee not handled here, among `onlyFor` (empty: anyone) and
    // not hosted elsewhere; broadcasts are never held. True when something was held (and saved).
    bool stash(const TallowinKit::CoordinationEvent &event, const QSet<QString> &handled,
               const QHash<QString, QString> &nameMap, const QSet<QString> &onlyFor,
               const QSet<QString> &hostedOrRemote);
    // A person's message waits for the agent in the scope (with no scope: one with no scope).
    bool hasPendingHumanAsk(const QString &agentId, const std::optional<QString> &scope) const;
    // A message for the agent now must wait behind what is held for it: something is (besides
    // the interrupted work, which waits for the person's answer alone), and it is on hold, being
    // typed, or waiting for the agent's pane to be ready (`paneReady` false).
    bool holdsAhead(const QString &agentId, bool paneReady) const;
    // Holds the event for the agent behind what is held already (once), and saves.
    void stashBehind(const TallowinKit::CoordinationEvent &event, const QString &agentId);
    // Types the agent's held events into its pane, oldest first; returns at once.
    void flush(const QString &agentId, const FlushHooks &hooks);
    void flushAll(const FlushHooks &hooks);
    // Hands over the agent's held events, oldest first, those older than the limit dropped, and
    // holds none for it any longer: for an agent answered in the app, which has no pane. None
    // while delivery is held.
    QList<TallowinKit::CoordinationEvent> take(const QString &agentId);

    HeldDeliveries byAgent;
    // Every held delivery waits (the restart's resume scan has not looked yet).
    bool hold = false;
    // These wait for the person's answer to the resume prompt, the interrupted work; every
    // other held delivery goes as its agent is ready.
    QSet<QString> awaitingAnswer;
    const QSet<QString> &flushing() const { return m_flushing; }

private:
    QCoro::Task<> runFlush(QList<TallowinKit::CoordinationEvent> events, QString agent,
                           QString paneId, FlushHooks hooks);
    std::optional<QString> closedRoomReason(const TallowinKit::CoordinationEvent &event) const;
    // The agent's held events but the interrupted work.
    QList<TallowinKit::CoordinationEvent> flushable(const QString &agent) const;
    void drop(const TallowinKit::CoordinationEvent &event, const QString &agent,
              const QString &reason);
    void diag(const QString &line) const;

    const QString m_workspaceId;
    Collaborators m_collaborators;
    QSet<QString> m_flushing;
};
