/*
 * Turns a raw event into the message a discussion shows: who sent it, what role they have, what
 * text appears and whether it joins the message before it. The constructor resolves the sender
 * first, because body text, presence and note card all depend on the role. Senders are looked up
 * by canonical key in an AgentIndex, which keeps one agent per key. shouldGroup then works on
 * finished messages and does not look at events again.
 */
#include "discussion_message.h"

#include "agent_routing.h"
#include "iso8601_date_parser.h"
#include "text_rules.h"

#include <QRegularExpression>

namespace TallowinKit {

// The system case shares the final return, which also gives the function a result for a value
// outside the enumeration.
QString rawValue(DiscussionRole role)
{
    switch (role) {
    case DiscussionRole::Human:
        return QStringLiteral("human");
    case DiscussionRole::Agent:
        return QStringLiteral("agent");
    case DiscussionRole::System:
        break;
    }
    return QStringLiteral("system");
}

// Searches through rawValue, so both directions share one spelling. The match is exact: "Human"
// gives nothing.
std::optional<DiscussionRole> discussionRoleFromRawValue(const QString &raw)
{
    for (auto role : {DiscussionRole::Human, DiscussionRole::Agent, DiscussionRole::System}) {
        if (raw == rawValue(role))
            return role;
    }
    return std::nullopt;
}

namespace DiscussionAttribution {

// When several agents share a canonical key, isPreferred decides which one stays. On a full tie
// that is the first in the list.
AgentIndex::AgentIndex(const QList<AgentDTO> &agents)
{
    for (const auto &agent : agents) {
        const QString key = canonicalKey(agent.agent_id);
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd() || isPreferred(agent, *it))
            byKey.insert(key, agent);
    }
}

// The pointer refers into the index's own table, so it is valid only while the index exists and is
// unchanged. Null means that no agent has the key.
const AgentDTO *AgentIndex::agent(const QString &key) const
{
    const auto it = byKey.constFind(key);
    return it == byKey.constEnd() ? nullptr : &*it;
}

QString canonicalKey(const QString &key)
{
    return AgentRouting::canonicalKind(key);
}

// "Builder.to_tester" gives "builder". A type that starts with ".to_" gives an empty but present
// name, so value_or in the callers does not fall back to the source.
std::optional<QString> senderFromType(const CoordinationEvent &event)
{
    const QString lower = event.type.toLower();
    const auto at = lower.indexOf(u".to_");
    if (at < 0)
        return std::nullopt;
    return lower.left(at);
}

// The sender named in the type takes precedence over the event's source. The constructor calls
// this again to find the agent that resolveSender matched.
QString senderKey(const CoordinationEvent &event)
{
    return canonicalKey(senderFromType(event).value_or(event.source));
}

// A type without any dot counts as a message, so "note" is one while "task.created" is not.
bool isMessageType(const QString &type)
{
    const QString lower = type.toLower();
    return lower.endsWith(u".message") || lower == u"message" || !lower.contains(u'.')
        || lower.contains(u".to_") || lower == consultReplyType;
}

// Both conditions are needed: a "human." type from another source is not treated as typed by a
// person.
bool isManualHumanMessage(const QString &type, const QString &source)
{
    const QString lower = type.toLower();
    return (lower.startsWith(u"human.") || lower == u"message") && source.toLower() == u"manual";
}

// "code_review-bot" becomes "Code Review Bot". Only the first character of each word changes, so
// capitals further in are kept.
QString displayName(const QString &key)
{
    static const QRegularExpression separators(QStringLiteral("[_.-]+"));
    QString spaced = key;
    spaced.replace(separators, QStringLiteral(" "));
    QStringList words;
    for (const auto &piece : spaced.split(u' ', Qt::SkipEmptyParts)) {
        // The first character's upper-case form may be longer than one character (ß -> SS).
        const auto firstLength = piece[0].isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        // The rest is cut by the length of the original first character, not of its upper-case
        // form, so nothing is lost when that form is longer.
        words.append(piece.left(firstLength).toUpper() + piece.mid(firstLength));
    }
    return words.join(u' ');
}

// Unlike displayName it keeps hyphens and letter case: "task.status_changed" becomes "task status
// changed".
QString typeLabel(const QString &type)
{
    static const QRegularExpression separators(QStringLiteral("[_.]+"));
    QString label = type;
    return label.replace(separators, QStringLiteral(" "));
}

// Takes the first of the three members that is not blank and returns it untrimmed. A blank "text"
// therefore does not hide a filled "message".
std::optional<QString> bodyText(const CoordinationEvent &event)
{
    if (!event.payload || !event.payload->isObject())
        return std::nullopt;
    for (const auto *key : {"text", "message", "body"}) {
        const auto text = stringMember(event.payload, QString::fromLatin1(key));
        if (text && !TextRules::isBlank(*text))
            return text;
    }
    return std::nullopt;
}

// The role comes as a callback and is asked for last, so a caller can avoid resolving the sender
// when the earlier tests already settle the matter.
bool needsPlaceholder(const CoordinationEvent &event, const std::function<DiscussionRole()> &role)
{
    if (bodyText(event))
        return false;
    if (!ArtifactRef::attachments(event.payload).isEmpty())
        return false;
    if (!isMessageType(event.type) && event.type.toLower() != coordinatorNoteType)
        return false;
    return role() != DiscussionRole::System;
}

bool needsPlaceholder(const CoordinationEvent &event, DiscussionRole role)
{
    return needsPlaceholder(event, [role] { return role; });
}

// System events show no text of their own, except coordinator notes. For people and agents a
// message with neither text nor attachments gets the placeholder, while one with attachments only
// gets no body.
std::optional<QString> body(const CoordinationEvent &event, DiscussionRole role)
{
    if (role == DiscussionRole::System) {
        if (event.type.toLower() == coordinatorNoteType)
            return bodyText(event);
        return std::nullopt;
    }
    if (auto text = bodyText(event))
        return text;
    if (needsPlaceholder(event, role))
        return QStringLiteral("(no message)");
    return std::nullopt;
}

std::pair<std::optional<QString>, std::optional<QString>>
linkedObject(const CoordinationEvent &event)
{
    const QString subject = event.subject_object_id.value_or(QString()).trimmed();
    if (subject.isEmpty())
        return {std::nullopt, std::nullopt};
    if (event.payload && event.payload->isObject()) {
        for (const auto *key : {"object_title", "title", "note_title", "name"}) {
            const QString title = stringMember(event.payload, QString::fromLatin1(key))
                                      .value_or(QString())
                                      .trimmed();
            // A title that merely repeats the id is ignored and the next member is tried, so the
            // reader never gets the bare id as a title.
            if (!title.isEmpty() && title != subject)
                return {subject, title};
        }
    }
    return {subject, std::nullopt};
}

// Compares in order: having a kind, being online, then the last-seen time. A later test counts
// only when the earlier ones are equal, so an offline agent with a kind beats an online one
// without.
bool isPreferred(const AgentDTO &newcomer, const AgentDTO &holder)
{
    if (newcomer.hasKind() != holder.hasKind())
        return newcomer.hasKind();
    if (newcomer.isOnline() != holder.isOnline())
        return newcomer.isOnline();
    const QString newSeen = newcomer.last_seen_at.value_or(QString());
    const QString heldSeen = holder.last_seen_at.value_or(QString());
    // The times are compared as text, which follows real time only if they share one format. A
    // missing time counts as empty and loses; equal times leave the holder in place.
    return newSeen != heldSeen && newSeen > heldSeen;
}

// Returns a copy, or nothing when no agent is accepted. Among equals the first accepted agent
// stays.
std::optional<AgentDTO> bestAgent(const QList<AgentDTO> &agents,
                                  const std::function<bool(const AgentDTO &)> &accept)
{
    std::optional<AgentDTO> best;
    for (const auto &agent : agents) {
        if (!accept(agent))
            continue;
        if (!best || isPreferred(agent, *best))
            best = agent;
    }
    return best;
}

// Tries the listed agents, then the remembered names, then the person, and last a name made from
// the event. The order matters: a key found in the index is shown as that agent even if the event
// looks typed by hand.
Sender resolveSender(const CoordinationEvent &event, const AgentIndex &index,
                     const std::optional<QString> &currentUserID,
                     const QHash<QString, QString> &knownNames)
{
    const QString key = senderKey(event);
    const QString name = senderFromType(event).value_or(key);
    if (const auto *agent = index.agent(key))
        return {agent->display_name, DiscussionRole::Agent, true};
    const QString known = knownNames.value(key);
    if (!known.isEmpty())
        return {known, DiscussionRole::Agent, true};
    const bool manual = isManualHumanMessage(event.type, event.source);
    // The check on currentUserID is needed because two unset optionals compare equal, which would
    // turn an event without an actor into "You".
    if (manual && currentUserID && event.actor_id == currentUserID)
        return {QStringLiteral("You"), DiscussionRole::Human, true};
    const QString readable = displayName(name.isEmpty() ? event.source : name);
    if (isMessageType(event.type)) {
        if (manual)
            return {readable, DiscussionRole::Human, true};
        // An agent that only the event names is marked unknown, except for consult replies, which
        // are accepted without an entry in the index.
        return {readable, DiscussionRole::Agent, event.type.toLower() == consultReplyType};
    }
    return {event.source.isEmpty() ? QStringLiteral("System") : displayName(event.source),
            DiscussionRole::System, true};
}

bool hasUnknownSender(const CoordinationEvent &event, const AgentIndex &index,
                      const std::optional<QString> &currentUserID,
                      const QHash<QString, QString> &knownNames)
{
    return !resolveSender(event, index, currentUserID, knownNames).isKnownSender;
}

} // namespace DiscussionAttribution

DiscussionMessage::DiscussionMessage(const CoordinationEvent &event,
                                     const DiscussionAttribution::AgentIndex &index,
                                     const std::optional<QString> &currentUserID,
                                     const QHash<QString, QString> &knownNames,
                                     const QDateTime &now)
{
    namespace A = DiscussionAttribution;
    // Must run before the fields below, since the role decides which of them are filled.
    const auto sender = A::resolveSender(event, index, currentUserID, knownNames);
    id = event.id;
    seq = event.seq;
    displayName = sender.displayName;
    role = sender.role;
    if (role == DiscussionRole::Agent) {
        // A sender found only through knownNames also has the agent role but no entry here, so its
        // presence, colour and id stay unset.
        if (const auto *agent = index.agent(A::senderKey(event))) {
            senderPresence
                = AgentPresence {agent->isOnline(), ISO8601DateParser::parse(agent->last_seen_at)};
            senderColorHex = agent->avatar_color;
            agentID = agent->agent_id;
        }
    }
    parentEventId = event.parent_id;
    replyCount = event.reply_count.value_or(0);
    body = A::body(event, role);
    typeLabel = A::typeLabel(event.type);
    createdAt = ISO8601DateParser::parse(QStringView(event.created_at));
    std::tie(subjectObjectId, linkedObjectTitle) = A::linkedObject(event);
    mentions = DiscussionMentions::mentionIDs(event.payload);
    attachments = ArtifactRef::attachments(event.payload);
    // Decided from the event alone, not from the resolved role. Both ids must be present and
    // equal.
    isOwn = A::isManualHumanMessage(event.type, event.source) && currentUserID && event.actor_id
        && *event.actor_id == *currentUserID;
    // Only messages resolved to the system role get a card. A coordinator note whose sender
    // resolves to an agent keeps noteCard unset.
    if (role == DiscussionRole::System) {
        if (const auto note = CoordinatorNote::parse(event, now))
            noteCard = CoordinatorNote::classify(*note);
    }
}

// Builds an index for this one message; the temporary lives until the delegated constructor has
// finished. For many events it is cheaper to build one index and use the other constructor.
DiscussionMessage::DiscussionMessage(const CoordinationEvent &event, const QList<AgentDTO> &agents,
                                     const std::optional<QString> &currentUserID,
                                     const QHash<QString, QString> &knownNames,
                                     const QDateTime &now)
    : DiscussionMessage(event, DiscussionAttribution::AgentIndex(agents), currentUserID, knownNames,
                        now)
{ }

namespace DiscussionGrouping {

// Whether the next message continues the previous one's block. The first message and anything
// after a system message start a new block.
bool shouldGroup(const std::optional<DiscussionMessage> &previous, const DiscussionMessage &next)
{
    if (!previous || previous->role == DiscussionRole::System)
        return false;
    // The name is compared as well as the id, because senders missing from the index have no id
    // and would otherwise all look alike.
    if (previous->role != next.role || previous->isOwn != next.isOwn
        || previous->agentID != next.agentID || previous->displayName != next.displayName)
        return false;
    // If either time is unknown, the matching sender alone decides.
    if (!previous->createdAt || !next.createdAt)
        return true;
    // Measured from the directly preceding message, not from the start of the block, so a steady
    // exchange can stay together for longer than the window.
    return Milliseconds(previous->createdAt->msecsTo(*next.createdAt)) <= window;
}

} // namespace DiscussionGrouping

} // namespace TallowinKit
