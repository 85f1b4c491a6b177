/*
 * Stands in for the collaborators of a room watch pass with plain public fields. A test fills the
 * readings before it runs the pass (who works, how full a context is, which scopes are held), then
 * reads back the lists that the delivery and the log have filled. Those lists are appended to and
 * never cleared here, so counts and indexes run over all passes of one test. The time arguments
 * are ignored: a reading changes when the test changes the field.
 */
#pragma once

#include "agents/agent_working_state.h"
#include "agents/ports/agent_usage.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/supervision/board_hold_registry.h"
#include "rooms/ports/room_watch_delivery.h"

#include <QJsonObject>
#include <QSet>
#include <QStringList>

// Doubles for what a room watch pass reads and reaches: the delivery (terminal, monitor, notes,
// resume question), the working state, usage readings, board holds and the diagnostic log.
namespace RoomWatchDoubles {

struct Note
{
    QString text;
    QString scope;
    QJsonObject payload;
};

// The delivery as the watch sees it: records every nudge, note and question.
class RecordingDelivery final : public RoomWatchDelivery
{
public:
    bool queueTerminalNudge(const QString &agentId, const QString &scope,
                            const QString &text) override
    {
        // Recorded before the answer is given, so an attempt on a dead terminal (terminalLive
        // false) is in the list too.
        nudges.append({agentId, scope, text});
        return terminalLive;
    }
    std::optional<qint64> latestPublishSeq(const QString &) const override { return seq; }
    bool hasPublishedSince(const QString &, std::optional<qint64> since,
                           const QSet<QString> &scopes) const override
    {
        // False while seq is empty; otherwise strictly later than since, if given: seq 5 counts
        // after 4, not after 5. The agent is ignored.
        return seq && (!since || *seq > *since) && scopes.contains(publishScope);
    }
    void postNote(const QString &text, const QString &scope, const QJsonObject &payload) override
    {
        notes.append({text, scope, payload});
    }
    QCoro::Task<bool> askResume(QString coordinatorId, QString, QString roomId, QString) override
    {
        // Nothing here awaits and a QCoro task starts at once, so question and result are there
        // when the call returns, also when the question does not land.
        questions.append(roomId + "@" + coordinatorId);
        co_return questionLands;
    }

    bool terminalLive = true;
    bool questionLands = true;
    std::optional<qint64> seq;
    QString publishScope = "wp_1";
    QList<QStringList> nudges;
    QList<Note> notes;
    QStringList questions;
};

class Working final : public AgentWorkingState
{
public:
    bool isWorking(const QString &agentId, const QDateTime &) const override
    {
        return working.contains(agentId);
    }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
    bool isUnobserved(const QString &agentId, const QDateTime &) const override
    {
        return unobserved.contains(agentId);
    }
    QSet<QString> working;
    QSet<QString> unobserved;
};

class Usage final : public AgentUsageSnapshots
{
public:
    std::optional<Snapshot> snapshot(const QString &agentId) const override
    {
        // An agent without an entry has no reading at all, which differs from a reading of zero.
        if (!fills.contains(agentId))
            return std::nullopt;
        Snapshot snapshot;
        snapshot.reading.context = fills.value(agentId);
        return snapshot;
    }
    QHash<QString, ContextFill> fills;
};

class Holds final : public BoardHoldRegistry
{
public:
    QSet<QString> held() const override { return scopes; }
    QSet<QString> scopes;
};

class Log final : public DispatchTelemetrySink
{
public:
    void diag(const QString &line) override { lines.append(line); }
    QStringList lines;
};

} // namespace RoomWatchDoubles
