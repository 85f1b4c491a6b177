#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

// What the room watch asks of the selected workspace's live delivery: type a nudge into a
// coordinator's terminal, read what the coordinator last published, post a note in a room and
// ask a room's resume question. The composition root implements it over the delivery service.
class RoomWatchDelivery
{
public:
    virtual ~RoomWatchDelivery() = default;
    // Types the text into the agent's live terminal here; false when it has none.
    virtual bool queueTerminalNudge(const QString &agentId, const QString &scope,
                                    const QString &text)
        = 0;
    // The sequence number of the agent's latest publish; none before its first.
    virtual std::optional<qint64> latestPublishSeq(const QString &agentId) const = 0;
    // Whether the agent published after `seq` (any publish when none) into one of `scopes`.
    virtual bool hasPublishedSince(const QString &agentId, std::optional<qint64> seq,
                                   const QSet<QString> &scopes) const = 0;
    // Posts a host note; returns at once, and a note whose publisher is gone by then is dropped.
    virtual void postNote(const QString &text, const QString &scope, const QJsonObject &payload)
        = 0;
    // Posts the room's resume question to its coordinator; whether it went out.
    virtual QCoro::Task<bool> askResume(QString coordinatorId, QString scope, QString roomId,
                                        QString roomLabel)
        = 0;
};
