/*
 * Turns coordinator events into typed notes, picks the card for each note and works out which
 * agents still wait for the person. Control runs from parse to classify, and both card and
 * needsHuman go through that pair. needsHuman first collects the newest alerting note per agent,
 * then removes those that a later event has answered. Agent ids are put in canonical form on both
 * sides, so a note's target can be matched with an event's source. The caller passes in the
 * current time, which keeps results repeatable.
 */
#include "coordinator_note.h"

#include "agent_routing.h"
#include "coordination_contract.h"
#include "iso8601_date_parser.h"

#include <algorithm>

namespace TallowinKit::CoordinatorNote {

// Both iterators must come from the same list, which holds because the accessor returns a
// reference to a single object.
const QSet<QString> &knownKinds()
{
    static const QSet<QString> kinds(CoordinationContract::coordinatorNoteKinds().begin(),
                                     CoordinationContract::coordinatorNoteKinds().end());
    return kinds;
}

// Returns nothing for another event type, a missing payload or an unknown kind. Other missing
// members only leave defaults behind, so a returned note may have an empty text or target.
std::optional<Parsed> parse(const CoordinationEvent &event, const QDateTime &now)
{
    if (event.type != CoordinationContract::coordinatorNoteType || !event.payload)
        return std::nullopt;
    const auto &payload = event.payload;
    Parsed note;
    note.kind = stringMember(payload, QStringLiteral("kind")).value_or(QString()).trimmed();
    if (note.kind.isEmpty() || !knownKinds().contains(note.kind))
        return std::nullopt;
    if (const auto findings = (*payload)[QStringLiteral("findings")]) {
        for (const auto &finding : findings->arrayValue().value_or(JSONValue::Array())) {
            const QString code
                = stringMember(finding, QStringLiteral("code")).value_or(QString()).trimmed();
            if (!code.isEmpty())
                note.findingCodes.append(code);
        }
    }
    const QString detail
        = stringMember(payload, QStringLiteral("detail")).value_or(QString()).trimmed();
    // A blank detail stays unset instead of becoming an empty string, so absent and blank details
    // compare equal in Parsed.
    if (!detail.isEmpty())
        note.detail = detail;
    note.text = stringMember(payload, QStringLiteral("text")).value_or(QString()).trimmed();
    // needsHuman uses this canonical id as its key and later looks up event sources in the same
    // form.
    note.targetAgentId = AgentRouting::canonicalKind(
        stringMember(payload, QStringLiteral("target_agent_id")).value_or(QString()));
    note.coordinatorAgentId = AgentRouting::canonicalKind(
        stringMember(payload, QStringLiteral("coordinator_agent_id")).value_or(QString()));
    note.fault = boolMember(payload, CoordinationContract::faultKey).value_or(false);
    note.isFinal = boolMember(payload, CoordinationContract::finalKey).value_or(false);
    // An unreadable time becomes the current time, so needsHuman sees such a note as having age
    // zero.
    note.at = ISO8601DateParser::parse(QStringView(event.created_at)).value_or(now);
    return note;
}

// Two kinds depend on a second field: "reply_timeout" alerts only with the final escalation
// detail, and "board_idle" only when marked final.
Card classify(const Parsed &note)
{
    if (note.kind == u"relay_paused")
        return Card::RelayPaused;
    if (note.kind == u"work_stopped")
        return Card::WorkStopped;
    if (note.kind == u"reply_timeout")
        return note.detail == escalationFinal ? Card::NeedsHuman : Card::Plain;
    if (note.kind == u"board_idle")
        return note.isFinal ? Card::NeedsHuman : Card::Plain;
    if (note.kind == u"budget_exhausted")
        return Card::NeedsHuman;
    return Card::Plain;
}

Card card(const CoordinationEvent &event, const QDateTime &now)
{
    const auto note = parse(event, now);
    return note ? classify(*note) : Card::Plain;
}

QList<NeedsHuman> needsHuman(const QList<CoordinationEvent> &events, const QDateTime &now,
                             Milliseconds window)
{
    struct Entry
    {
        QString text;
        QDateTime at;
        qint64 seq;
    };
    QHash<QString, Entry> entries;
    QStringList order;
    for (const auto &event : events) {
        const auto note = parse(event, now);
        if (!note || classify(*note) == Card::Plain)
            continue;
        const QString &agent = note->targetAgentId;
        if (!AgentRouting::namesAnAgent(agent))
            continue;
        // A note dated after now has a negative age and is skipped, as is one older than the
        // window. An age exactly equal to the window still counts.
        const Milliseconds age(note->at.msecsTo(now));
        if (age < Milliseconds(0) || age > window)
            continue;
        // The highest sequence number wins whatever the list order, and on a tie the entry found
        // first stays.
        const auto it = entries.constFind(agent);
        if (it != entries.constEnd() && it->seq >= event.seq)
            continue;
        // Nothing is erased during this pass, so an agent enters the order list just once.
        if (it == entries.constEnd())
            order.append(agent);
        entries.insert(agent, {note->text, note->at, event.seq});
    }
    // Clearing needs its own pass because events may arrive out of sequence, and the newest note
    // per agent must be known first. An entry with seq 5 is cleared by an event with seq 7 but not
    // by one with seq 3.
    for (const auto &event : events) {
        const bool fromPerson = event.source.compare(u"manual", Qt::CaseInsensitive) == 0
            || event.type.toLower().startsWith(u"human.");
        if (fromPerson) {
            // A person's action clears older entries of all agents, not just one. erase returns
            // the next iterator, so the loop advances only when it keeps an entry.
            for (auto it = entries.begin(); it != entries.end();) {
                if (it->seq < event.seq)
                    it = entries.erase(it);
                else
                    ++it;
            }
        } else if (event.type != CoordinationContract::coordinatorNoteType) {
            // Activity by the agent itself clears only its own older entry. Coordinator notes do
            // not reach this branch, so a later plain note leaves the agent waiting.
            const QString agent = AgentRouting::canonicalKind(event.source);
            const auto it = entries.find(agent);
            if (it != entries.end() && it->seq < event.seq)
                entries.erase(it);
        }
    }
    QList<NeedsHuman> result;
    for (const auto &agent : order) {
        // The order list still names agents whose entries were cleared, hence the second lookup.
        const auto it = entries.constFind(agent);
        if (it != entries.constEnd())
            result.append({agent, it->text, it->at});
    }
    // Stability keeps agents with equal times in the order in which they first appeared.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto &a, const auto &b) { return a.at < b.at; });
    return result;
}

} // namespace TallowinKit::CoordinatorNote
