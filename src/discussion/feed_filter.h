#pragma once

#include "sender_attribution.h"

#include "tallowin_kit/wire_records.h"

#include <QSet>
#include <QString>

#include <optional>

// Which kind of entries a feed keeps.
enum class DiscussionFeedKind { All, Messages, System };

QString rawValue(DiscussionFeedKind kind);
std::optional<DiscussionFeedKind> discussionFeedKindFromRawValue(const QString &raw);

// The reader's narrowing of a feed: kind, senders (display names; empty keeps everyone) and a
// free-text query.
struct DiscussionFilterState
{
    DiscussionFeedKind kind = DiscussionFeedKind::All;
    QString query;
    QSet<QString> senders;

    bool operator==(const DiscussionFilterState &) const = default;

    bool isActive() const;
    // The events that pass, in order. Claude's "Use Read" permission noise never passes;
    // other permission requests always do.
    QList<TallowinKit::CoordinationEvent>
    filter(const QList<TallowinKit::CoordinationEvent> &events,
           const AgentsByClientID &agentsByClientID,
           const std::optional<QString> &currentUserId) const;
};

// The distinct sender names of all events, in code-point order.
QStringList feedSenderOptions(const QList<TallowinKit::CoordinationEvent> &events,
                              const AgentsByClientID &agentsByClientID,
                              const std::optional<QString> &currentUserId);

// What trimming the oldest end of a feed's window drops: the ids, the new oldest sequence
// number and whether older events can be paged in again.
struct OlderEventsTrim
{
    QStringList droppedIDs;
    qint64 oldestSeq = 0;
    bool hasOlder = false;

    bool operator==(const OlderEventsTrim &) const = default;
};
// Drops the oldest events beyond `keeping` (oldest first); nothing, and the values unchanged,
// when nothing is beyond it or `keeping` is negative.
OlderEventsTrim olderEventsToTrim(const QList<TallowinKit::CoordinationEvent> &events,
                                  qsizetype keeping, qint64 oldestSeq, bool hasOlder);
// The ids of the newest events beyond the first `keeping`.
QStringList newerEventIDsToTrim(const QList<TallowinKit::CoordinationEvent> &events,
                                qsizetype keeping);
