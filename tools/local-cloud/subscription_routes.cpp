// Cursor subscriptions on the event log: at-least-once delivery to a named subscriber.
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include "subscriptions.h"
#include <limits>

#include <QJsonArray>

namespace LocalCloud {

namespace {

// A poll without a limit takes up to 50 events. A limit above 500 is cut, not refused: 1000 gives
// at most 500.
constexpr int defaultPollLimit = 50;
constexpr int maxPollLimit = 500;

// The cursor answered is the one held, which may be ahead of the one asked for, as neither
// registering again nor committing an older cursor moves it back.
HttpResponse ack(const HttpRequest &request, qint64 committed)
{
    return ok(request, QJsonObject {{QStringLiteral("committed_cursor"), committed}});
}

HttpResponse registerSubscriber(CloudState &state, const HttpRequest &request, const Caller &,
                                const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    // A missing body, a missing field and a value that is not a string all come out empty, so one
    // check refuses them.
    const QString subscriber
        = body ? body->value(QStringLiteral("subscriber")).toString() : QString();
    if (subscriber.isEmpty())
        return badRequest(request, QStringLiteral("A subscription needs a subscriber."));
    Subscriptions &subscriptions = state.area<Subscriptions>();
    // The start matters for a new subscriber only. Polls read from the number after it, so 0
    // begins at event 1.
    const qint64 start = subscriptions.startAtHead ? state.area<EventLog>().head(workspace.id) : 0;
    return ack(request, subscriptions.registerSubscriber(workspace.id, subscriber, start));
}

// Polling leaves the cursor where it is: the same events are given again until a commit passes
// them, so a subscriber that fails midway loses none.
HttpResponse poll(CloudState &state, const HttpRequest &request, const Caller &,
                  const Workspace &workspace)
{
    const QString subscriber = request.param(QStringLiteral("subscriber"));
    const std::optional<qint64> committed
        = state.area<Subscriptions>().committed(workspace.id, subscriber);
    if (!committed)
        return notFound(request, QStringLiteral("No such subscriber; register it first."));
    bool limitOk = true;
    const int limit = request.queryValue(QStringLiteral("limit"))
                          .value_or(QString::number(defaultPollLimit))
                          .toInt(&limitOk);
    if (!limitOk || limit < 0)
        return badRequest(request, QStringLiteral("limit takes a whole number."));
    const std::optional<QString> topic = request.queryValue(QStringLiteral("topic"));
    state.area<EventLog>().catchUp(state, workspace.id);

    QJsonArray events;
    qint64 next = *committed;
    const qsizetype take = std::min(limit, maxPollLimit);
    EventLog::Filter filter;
    filter.topic = topic;
    // The walk starts one past the cursor, which would overflow at the largest qint64. With a
    // limit of 0 there is no walk, and `next_cursor` equals `cursor`.
    if (take > 0 && *committed < std::numeric_limits<qint64>::max())
        state.area<EventLog>().walk(
            workspace.id, filter, std::max<qint64>(*committed, 0) + 1, true,
            [&](const QJsonObject &event) {
                events.append(event);
                // With the cursor at 10, matching events at 12, 15 and 19 and a limit of 2, this
                // ends at 15, the value to commit once both are handled. The cursor is one per
                // subscriber, whatever the topic, so committing 15 also passes events of other
                // topics before it.
                next = event.value(QStringLiteral("seq")).toInteger();
                return events.size() < take;
            },
            take);
    return ok(request,
              QJsonObject {{QStringLiteral("subscriber"), subscriber},
                           {QStringLiteral("topic"), topic.value_or(QString())},
                           {QStringLiteral("cursor"), *committed},
                           {QStringLiteral("events"), events},
                           {QStringLiteral("next_cursor"), next}});
}

HttpResponse commit(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    // An absent body or field gives a value that is not a number, so the check below refuses both.
    const QJsonValue cursor = body ? body->value(QStringLiteral("cursor")) : QJsonValue();
    if (!cursor.isDouble())
        return badRequest(request, QStringLiteral("A commit needs a numeric cursor."));
    // `toInteger` gives 0 for a number that is no whole qint64, such as 3.5, and that leaves a
    // cursor of 0 or more unmoved.
    const std::optional<qint64> committed = state.area<Subscriptions>().commit(
        workspace.id, request.param(QStringLiteral("subscriber")), cursor.toInteger());
    if (!committed)
        return notFound(request, QStringLiteral("No such subscriber; register it first."));
    return ack(request, *committed);
}

} // namespace

std::optional<qint64> Subscriptions::committed(const QString &workspaceId,
                                               const QString &subscriber) const
{
    const auto found = m_cursors.constFind({workspaceId, subscriber});
    // No value means not registered, which callers must tell apart from a cursor of 0.
    if (found == m_cursors.cend())
        return std::nullopt;
    return *found;
}

qint64 Subscriptions::registerSubscriber(const QString &workspaceId, const QString &subscriber,
                                         qint64 startCursor)
{
    const auto key = std::make_pair(workspaceId, subscriber);
    // Registering again is harmless: the cursor reached so far stays and `startCursor` is ignored,
    // so a subscriber can register at each start.
    if (!m_cursors.contains(key)) {
        m_cursors.insert(key, startCursor);
        m_changes.touch({QStringLiteral("cursor"), workspaceId, subscriber});
    }
    return m_cursors.value(key);
}

std::optional<qint64> Subscriptions::commit(const QString &workspaceId, const QString &subscriber,
                                            qint64 cursor)
{
    const auto found = m_cursors.find({workspaceId, subscriber});
    if (found == m_cursors.end())
        return std::nullopt;
    // The cursor only goes forward: with 20 held, a late or repeated commit of 15 changes nothing
    // and answers 20. The row is noted as changed only when it moved, which spares the next save a
    // look at it.
    if (cursor > *found) {
        *found = cursor;
        m_changes.touch({QStringLiteral("cursor"), workspaceId, subscriber});
    }
    return *found;
}

void registerSubscriptionRoutes(LocalCloudServer &server)
{
    // Registering takes the subscriber from the body; the other two read it from the path, under
    // the name in braces.
    addWorkspaceRoute(server, "POST", QStringLiteral("/subscriptions"), registerSubscriber);
    addWorkspaceRoute(server, "GET", QStringLiteral("/subscriptions/{subscriber}/poll"), poll);
    addWorkspaceRoute(server, "POST", QStringLiteral("/subscriptions/{subscriber}/commit"), commit);
}

} // namespace LocalCloud
