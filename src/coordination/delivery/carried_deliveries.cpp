/*
 * Records the messages handed to each agent, mirrors that record in a snapshot file, and works out
 * at a restart which of them go back into the held deliveries. A message enters through carry and
 * leaves through observe, forget, drop, the per-agent bound or the restart decision.
 * carryAfterRestart passes the loaded record to RestartCarry::decide and then replaces the record
 * with the result, so load has to come first for the last run's messages to count. Agents are
 * keyed by canonical id, so the methods that take an agent's id convert it before they look it up.
 */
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
const QString pausedKey = QStringLiteral("paused");
const QString resentKey = QStringLiteral("resent");
const QString notAnsweredKey = QStringLiteral("notAnswered");
// load ignores a file with any other version, so raising this number makes a new build start with
// an empty record.
constexpr int schemaVersion = 1;

// A missing key or a value that is no array gives an empty list, and items that aren't strings are
// skipped, so a damaged field costs only its own entries.
QList<QString> stringsOf(const QJsonValue &value)
{
    QList<QString> strings;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            strings << item.toString();
    }
    return strings;
}

// Appends once, the oldest going past the bound.
void keepNewest(QList<QString> &list, const QString &id, qsizetype bound)
{
    // An id already listed keeps its old place; adding it again doesn't make it newer, so it is
    // still cut by its first arrival.
    if (list.contains(id))
        return;
    list << id;
    if (list.size() > bound)
        list.remove(0, list.size() - bound);
}

bool holdsEvent(const QList<CoordinationEvent> &events, const QString &id)
{
    return std::any_of(events.cbegin(), events.cend(),
                       [&id](const CoordinationEvent &held) { return held.id == id; });
}

// A missing subject and a blank one both come out as nullopt, so observe treats them as the same
// scope; " room-1 " likewise equals "room-1".
std::optional<QString> trimmedScope(const CoordinationEvent &event)
{
    if (!event.subject_object_id)
        return std::nullopt;
    const QString scope = event.subject_object_id->trimmed();
    return scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
}

} // namespace

namespace RestartCarry {

// Copies the held deliveries, sorts each carried message into kept or rejected, then orders the
// lists and settles the rejected ids. Every held entry is copied, those of paused agents included;
// `paused` only stops carried messages from joining them.
Decision decide(const HeldDeliveries &carried, const HeldDeliveries &held,
                const QSet<QString> &leftRunning, const QSet<QString> &paused,
                const QSet<QString> &resent)
{
    Decision decision;
    // Rejected ids wait here until all agents have been seen, because one message can be carried
    // for several agents with different outcomes.
    QStringList candidates;
    // What waits for an agent the person paused waits on for their Resume: the pause outlives
    // the quit.
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        decision.held.insert(it.key(), *it);
    QSet<QString> carriedIds;
    for (auto it = carried.cbegin(); it != carried.cend(); ++it) {
        const QString &agent = it.key();
        const bool running = leftRunning.contains(agent) && !paused.contains(agent);
        for (const CoordinationEvent &event : *it) {
            if (!running || resent.contains(event.id)) {
                candidates << event.id;
                continue;
            }
            carriedIds.insert(event.id);
            decision.carried[agent] << event;
            // The message may already be held for this agent. It still counts as carried then, but
            // is not added to the held list a second time.
            QList<CoordinationEvent> &events = decision.held[agent];
            if (!holdsEvent(events, event.id))
                events << event;
        }
    }
    // Carried messages were appended after the held ones, so the order has to be restored: held 5
    // and 9 with carried 7 become 5, 7, 9. Equal numbers keep the held one first.
    for (QList<CoordinationEvent> &events : decision.held)
        std::stable_sort(
            events.begin(), events.end(),
            [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    // An id counts as not answered only if no agent carries it on. With m1 carried for a running
    // agent and for one that was stopped, the stopped agent makes it a candidate, but carriedIds
    // holds it too, so it is left out.
    for (const QString &id : std::as_const(candidates)) {
        if (!carriedIds.contains(id) && !decision.notAnswered.contains(id))
            decision.notAnswered << id;
    }
    return decision;
}

} // namespace RestartCarry

CarriedDeliveries::CarriedDeliveries(QString workspaceId)
    : m_workspaceId(std::move(workspaceId))
{ }

QString CarriedDeliveries::filePath(const QString &workspaceId)
{
    return AppPaths::idFile(QStringLiteral("carried-delivery"), workspaceId);
}

void CarriedDeliveries::load()
{
    // Everything is cleared before the read, so a missing or unusable file leaves an empty record
    // and not the previous state. The two restart sets are never stored; carryAfterRestart fills
    // them.
    m_byAgent.clear();
    m_answered.clear();
    m_paused.clear();
    m_resent.clear();
    m_notAnswered.clear();
    m_heldForRestart.clear();
    m_leftByRestart.clear();
    const auto contents = SnapshotFile::read(filePath(m_workspaceId), carriedKey);
    if (!contents || contents->schemaVersion != schemaVersion || !contents->payload.isObject())
        return;
    // However old: a carried message goes only with an answer or the person's decline.
    m_byAgent
        = PendingDeliveryStore::fromJson(contents->payload.toObject().value(byAgentKey).toObject());
    const QJsonObject payload = contents->payload.toObject();
    m_answered = stringsOf(payload.value(answeredKey));
    const QList<QString> paused = stringsOf(payload.value(pausedKey));
    m_paused = QSet<QString>(paused.cbegin(), paused.cend());
    m_resent = stringsOf(payload.value(resentKey));
    m_notAnswered = stringsOf(payload.value(notAnsweredKey));
}

void CarriedDeliveries::carry(const CoordinationEvent &event, const QString &agentId)
{
    // Typed again after the restart that carried it: no later restart carries it.
    const bool resent = m_heldForRestart.remove(event.id);
    // Only an id that carryAfterRestart put back, and that hasn't been typed since, gets here as
    // resent. decide then rejects it at the next start.
    if (resent)
        keepNewest(m_resent, event.id, answeredKept);
    QList<CoordinationEvent> &events = m_byAgent[canonicalAgentID(agentId)];
    if (holdsEvent(events, event.id)) {
        // After a restart the event is normally still in the list, so nothing is added; the new
        // entry in m_resent must still reach the file, or the next start would carry the message
        // again.
        if (resent)
            save();
        return;
    }
    events.append(event);
    // A 21st message pushes out the agent's oldest, without an entry in m_notAnswered.
    if (events.size() > maxPerAgent)
        events.remove(0, events.size() - maxPerAgent);
    save();
}

void CarriedDeliveries::forget(const QString &eventId)
{
    // An id that is not carried, such as one already answered, must not be noted as unanswered, so
    // it changes nothing.
    if (!removeCarried(eventId))
        return;
    keepNewest(m_notAnswered, eventId, answeredKept);
    save();
}

void CarriedDeliveries::drop(const QString &eventId)
{
    if (removeCarried(eventId))
        save();
}

// Takes the message from every agent that carries it, and leaves saving to the caller, which may
// have more to change first.
bool CarriedDeliveries::removeCarried(const QString &eventId)
{
    bool held = false;
    for (auto it = m_byAgent.begin(); it != m_byAgent.end();) {
        // The removal stands left of the ||, so it still runs for later agents once one has
        // matched; swapped round, the first hit would skip the rest.
        held = it->removeIf([&eventId](const CoordinationEvent &e) { return e.id == eventId; }) > 0
            || held;
        // Agents with no messages left go too, since save deletes the file only when the whole map
        // is empty.
        it = it->isEmpty() ? m_byAgent.erase(it) : std::next(it);
    }
    return held;
}

void CarriedDeliveries::setPaused(const QSet<QString> &agents)
{
    // An unchanged set returns early to spare a rewrite of the file.
    if (agents == m_paused)
        return;
    m_paused = agents;
    save();
}

RestartCarry::Decision CarriedDeliveries::carryAfterRestart(const HeldDeliveries &held,
                                                            const QSet<QString> &leftRunning)
{
    RestartCarry::Decision decision = RestartCarry::decide(
        m_byAgent, held, leftRunning, m_paused, QSet<QString>(m_resent.cbegin(), m_resent.cend()));
    // Ids noted by forget during the last run follow the ones rejected just now, each listed once.
    for (const QString &id : std::as_const(m_notAnswered)) {
        if (!decision.notAnswered.contains(id))
            decision.notAnswered << id;
    }
    // These ids are handed out in this decision, so they are cleared here and a later restart
    // doesn't report them again.
    m_notAnswered.clear();
    m_leftByRestart = QSet<QString>(decision.notAnswered.cbegin(), decision.notAnswered.cend());
    m_byAgent = decision.carried;
    // Rebuilt from the new m_byAgent, so it names exactly the messages put back now; carry takes
    // an id out once it is typed.
    m_heldForRestart.clear();
    for (const QList<CoordinationEvent> &events : std::as_const(m_byAgent)) {
        for (const CoordinationEvent &event : events)
            m_heldForRestart.insert(event.id);
    }
    // The pause outlives the run (the pause registry keeps it); what a restart typed again is
    // decided now.
    m_resent.clear();
    // Saved only after every field has changed, so the file holds the decision as a whole.
    save();
    return decision;
}

bool CarriedDeliveries::observe(const CoordinationEvent &event)
{
    // Only the agent's own words answer: not a person, not the note this host posts for it as
    // it comes up, not a coordinator's note.
    if (isHumanOrigin(event) || event.topic != QStringLiteral("agent.message")
        || isReadyAnnouncement(event) || event.type.startsWith(QStringLiteral("coordinator.")))
        return false;
    // The lookup is by the sender, so an agent can answer only messages carried for itself.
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
    // With m1 and m2 both in scope A, a reply whose parent is m2 answers m2, while a message
    // without a parent in scope A answers m1, the first in the list. A parent that nobody carries
    // also falls back to the scope.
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
    // The id is copied out before the event is removed, as the index means another message, or
    // none, afterwards.
    m_answered << events[answered].id;
    if (m_answered.size() > answeredKept)
        m_answered.remove(0, m_answered.size() - answeredKept);
    events.remove(answered);
    // `events` refers into the map, so it must not be used after this erase.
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

// A message carried for two agents appears once. The order is by creation time, unlike decide,
// which orders by seq.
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
    // Checks the five stored fields. A new stored field has to join this test, or a record holding
    // nothing else would be deleted and not written.
    if (m_byAgent.isEmpty() && m_answered.isEmpty() && m_paused.isEmpty() && m_resent.isEmpty()
        && m_notAnswered.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSet has no fixed order; sorting gives the same file for the same agents.
    QStringList paused(m_paused.cbegin(), m_paused.cend());
    paused.sort();
    const QJsonObject carried {{byAgentKey, PendingDeliveryStore::toJson(m_byAgent)},
                               {answeredKey, QJsonArray::fromStringList(m_answered)},
                               {pausedKey, QJsonArray::fromStringList(paused)},
                               {resentKey, QJsonArray::fromStringList(m_resent)},
                               {notAnsweredKey, QJsonArray::fromStringList(m_notAnswered)}};
    SnapshotFile::write(path, schemaVersion, carriedKey, carried, SnapshotFile::Privacy::OwnerOnly);
}
