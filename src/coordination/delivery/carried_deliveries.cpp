#include "carried_deliveries.h"

#include "event_payload.h"

#include "discussion/wake_notes.h"
#include "foundation/agent_id.h"
#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

using TallowinKit::CoordinationEvent;

namespace {

const QString carriedKey = QStringLiteral("carried");
const QString byAgentKey = QStringLiteral("byAgent");
const QString answeredKey = QStringLiteral("answered");
constexpr int schemaVersion = 1;

std::optional<QString> trimmedScope(const CoordinationEvent &event)
{
    if (!event.subject_object_id)
        return std::nullopt;
    const QString scope = event.subject_object_id->trimmed();
    return scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
}

} // namespace

CarriedDeliveries::CarriedDeliveries(QString workspaceId)
    : m_workspaceId(std::move(workspaceId))
{ }

QString CarriedDeliveries::filePath(const QString &workspaceId)
{
    return AppPaths::idFile(QStringLiteral("carried-delivery"), workspaceId);
}

void CarriedDeliveries::load(const QDateTime &now)
{
    m_byAgent.clear();
    m_answered.clear();
    const auto contents = SnapshotFile::read(filePath(m_workspaceId), carriedKey);
    if (!contents || contents->schemaVersion != schemaVersion || !contents->payload.isObject())
        return;
    m_byAgent = PendingDeliveryStore::dropStale(
        PendingDeliveryStore::fromJson(contents->payload.toObject().value(byAgentKey).toObject()),
        now, PendingDeliveryStore::maximumAgeSeconds);
    for (const QJsonValue &id : contents->payload.toObject().value(answeredKey).toArray()) {
        if (id.isString())
            m_answered << id.toString();
    }
}

void CarriedDeliveries::carry(const CoordinationEvent &event, const QString &agentId)
{
    QList<CoordinationEvent> &events = m_byAgent[canonicalAgentID(agentId)];
    if (std::any_of(events.cbegin(), events.cend(),
                    [&event](const CoordinationEvent &kept) { return kept.id == event.id; }))
        return;
    events.append(event);
    if (events.size() > maxPerAgent)
        events.remove(0, events.size() - maxPerAgent);
    save();
}

bool CarriedDeliveries::observe(const CoordinationEvent &event)
{
    // Only the agent's own words answer: not a person, not the note this host posts for it as
    // it comes up, not a coordinator's note.
    if (isHumanOrigin(event) || event.topic != QStringLiteral("agent.message")
        || isReadyAnnouncement(event) || event.type.startsWith(QStringLiteral("coordinator.")))
        return false;
    const auto found = m_byAgent.find(canonicalAgentID(event.source));
    if (found == m_byAgent.end())
        return false;
    QList<CoordinationEvent> &events = *found;
    qsizetype answered = -1;
    if (event.parent_id) {
        for (qsizetype i = 0; i < events.size() && answered < 0; ++i) {
            if (events[i].id == *event.parent_id)
                answered = i;
        }
    }
    if (answered < 0) {
        // A reply in the thread of a message carried for another agent answers only that one.
        const bool elsewhere = event.parent_id
            && std::any_of(m_byAgent.cbegin(), m_byAgent.cend(),
                           [&event](const QList<CoordinationEvent> &others) {
                               return std::any_of(others.cbegin(), others.cend(),
                                                  [&event](const CoordinationEvent &other) {
                                                      return other.id == *event.parent_id;
                                                  });
                           });
        const std::optional<QString> scope = trimmedScope(event);
        for (qsizetype i = 0; i < events.size() && answered < 0 && !elsewhere; ++i) {
            if (trimmedScope(events[i]) == scope)
                answered = i;
        }
    }
    if (answered < 0)
        return false;
    m_answered << events[answered].id;
    if (m_answered.size() > answeredKept)
        m_answered.remove(0, m_answered.size() - answeredKept);
    events.remove(answered);
    if (events.isEmpty())
        m_byAgent.erase(found);
    save();
    return true;
}

bool CarriedDeliveries::carries(const QString &eventId, const QString &agentId) const
{
    const auto found = m_byAgent.constFind(canonicalAgentID(agentId));
    return found != m_byAgent.cend()
        && std::any_of(found->cbegin(), found->cend(),
                       [&eventId](const CoordinationEvent &kept) { return kept.id == eventId; });
}

QList<CoordinationEvent> CarriedDeliveries::events() const
{
    QList<CoordinationEvent> all;
    QSet<QString> ids;
    for (const QList<CoordinationEvent> &events : m_byAgent) {
        for (const CoordinationEvent &event : events) {
            if (!ids.contains(event.id)) {
                ids.insert(event.id);
                all << event;
            }
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const CoordinationEvent &a, const CoordinationEvent &b) {
                         return a.created_at < b.created_at;
                     });
    return all;
}

void CarriedDeliveries::save() const
{
    const QString path = filePath(m_workspaceId);
    if (m_byAgent.isEmpty() && m_answered.isEmpty()) {
        QFile::remove(path);
        return;
    }
    const QJsonObject carried {{byAgentKey, PendingDeliveryStore::toJson(m_byAgent)},
                               {answeredKey, QJsonArray::fromStringList(m_answered)}};
    SnapshotFile::write(path, schemaVersion, carriedKey, carried, SnapshotFile::Privacy::OwnerOnly);
}
