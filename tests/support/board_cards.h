/*
 * Builds board cards and events in memory with fixed workspace, creation time and actor, so a test
 * states only the values it cares about. A card starts as a `CardSpec`, which `boardCard` turns
 * into a task, writing any claim into the task's metadata as JSON. Lease expiries pass through
 * `serverTimestamp` on the way. Events are built separately by `boardEvent`, and the caller
 * chooses their sequence numbers.
 */
#pragma once

#include "coordination/board/coordination_records.h"

#include <QDateTime>

#include <optional>

// Board cards and events built in code for the console's tests.
namespace TestSupport {

using TallowinKit::JSONValue;

// The server's fixed timestamp form.
inline QString serverTimestamp(const QDateTime &at)
{
    // The conversion to UTC has to come before the literal Z is appended: 10:00 at +02:00 becomes
    // 08:00:00.000Z.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

struct CardSpec
{
    QString id;
    TaskStatus status = TaskStatus::Ready;
    std::optional<QString> holder; // the claim's agent id
    std::optional<QDateTime> leaseExpiresAt;
    QString title;
    bool claimed = false; // a claim object even without holder or expiry
};

inline CoordinationTask boardCard(const CardSpec &spec)
{
    CoordinationTask task;
    task.id = spec.id;
    task.workspace_id = QStringLiteral("ws");
    task.type = QStringLiteral("task");
    task.title = spec.title.isEmpty() ? QStringLiteral("Card ") + spec.id : spec.title;
    task.content.status = spec.status;
    task.created_at = task.updated_at = QStringLiteral("2026-01-01T00:00:00.000Z");
    // Any one of the three is enough to create the claim. With `claimed` alone the claim is an
    // empty object, which differs from a card whose metadata has no claim.
    if (spec.holder || spec.leaseExpiresAt || spec.claimed) {
        JSONValue::Object claim;
        if (spec.holder)
            claim.insert(QStringLiteral("agent_id"), JSONValue::string(*spec.holder));
        if (spec.leaseExpiresAt)
            claim.insert(QStringLiteral("lease_expires_at"),
                         JSONValue::string(serverTimestamp(*spec.leaseExpiresAt)));
        task.metadata = JSONValue::object({{QStringLiteral("claim"), JSONValue::object(claim)}});
    }
    return task;
}

inline CoordinationEvent boardEvent(const QString &id, qint64 seq, const QString &type,
                                    const JSONValue::Object &payload = {},
                                    std::optional<QString> subject = std::nullopt)
{
    CoordinationEvent event;
    event.id = id;
    event.workspace_id = QStringLiteral("ws");
    event.topic = QStringLiteral("board");
    event.type = type;
    event.subject_object_id = std::move(subject);
    event.actor_id = QStringLiteral("codex");
    event.source = QStringLiteral("agent");
    event.payload = JSONValue::object(payload);
    event.seq = seq;
    event.created_at = QStringLiteral("2026-01-01T00:00:00.000Z");
    return event;
}

} // namespace TestSupport
