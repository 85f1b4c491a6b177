/*
 * Works out who a conversation row is from and what it shows. An event's type or source is folded
 * to a client id and looked up in the caller's SenderDirectory, first among the roster agents and
 * then among the retired names; only when both miss do the event's type and a "manual" source
 * decide between a person, a guessed agent and the system. The roster map has to be built with the
 * same fold that the lookup uses. The remaining functions read display text, labels and the linked
 * object out of the event and keep no state.
 */
#include "sender_attribution.h"

#include "agents/ports/terminal_recorders.h"
#include "tallowin_kit/coding_tool_aliases.h"
#include "tallowin_kit/coordination_contract.h"

#include <QRegularExpression>

using TallowinKit::CoordinationEvent;

namespace {

// Expects a type already in lower case, since both comparisons are case-sensitive.
bool isHumanMessageType(const QString &loweredType)
{
    return loweredType.startsWith(QLatin1String("human."))
        || loweredType == QLatin1String("message");
}

// Hands the claim to the report buffer on the main thread, after the naming has returned.
void fileAttributionClaim(BugReportRecording *claims, const QString &agentId)
{
    // Reporting is optional: without a recorder the name is still guessed, just not reported.
    if (!claims)
        return;
    BugClaim claim;
    // The id is fresh on each call, so naming the same unmatched event twice hands over two
    // claims.
    claim.id = QUuid::createUuid();
    claim.at = QDateTime::currentDateTimeUtc();
    claim.kind = BugClaimKind::AttributionFallback;
    claim.agentId = agentId;
    claim.summary = QStringLiteral("we could not match this to anyone on the roster, so we "
                                   "guessed a name");
    claim.detail = QStringLiteral("message");
    // Filed at once: the directory's log is not ours, and may be gone by the next turn.
    claims->recordClaim(claim);
}

} // namespace

QString rawValue(DiscussionRole role)
{
    switch (role) {
    case DiscussionRole::Human:
        return QStringLiteral("human");
    case DiscussionRole::Agent:
        return QStringLiteral("agent");
    // System leaves the switch for the final return, so a value outside the enum also reads as
    // "system".
    case DiscussionRole::System:
        break;
    }
    return QStringLiteral("system");
}

// Compares against rawValue itself, so the two directions cannot drift apart. The match is exact:
// "Human" gives nothing.
std::optional<DiscussionRole> discussionRoleFromRawValue(const QString &raw)
{
    for (DiscussionRole role :
         {DiscussionRole::Human, DiscussionRole::Agent, DiscussionRole::System}) {
        if (rawValue(role) == raw)
            return role;
    }
    return std::nullopt;
}

// Map keys and looked-up senders both pass through here; folding only one side would make roster
// agents miss.
QString canonicalClientID(const QString &id)
{
    return TallowinKit::CodingToolAliases::foldedClientName(id);
}

bool isChatEventType(const QString &type)
{
    const QString lowered = type.toLower();
    // A type without a dot counts as conversation, and so does an empty one. "agent.message" and
    // "claude.to_human" qualify, "task.created" does not.
    return lowered.endsWith(QLatin1String(".message")) || lowered == QLatin1String("message")
        || !lowered.contains(QLatin1Char('.')) || lowered.contains(QLatin1String(".to_"))
        || lowered == TallowinKit::CoordinationContract::consultReplyType;
}

AgentsByClientID agentsByClientID(const QList<DiscussionAgent> &agents)
{
    AgentsByClientID map;
    map.reserve(agents.size());
    for (const DiscussionAgent &agent : agents) {
        const QString key = canonicalClientID(agent.agentId);
        const auto found = map.find(key);
        if (found == map.end()) {
            map.insert(key, agent);
            continue;
        }
        const DiscussionAgent &incumbent = *found;
        bool replace = false;
        // Each test decides only where the two agents differ, otherwise the next one is asked. An
        // offline agent with a kind therefore beats an online one without.
        if (incumbent.kind.has_value() != agent.kind.has_value())
            replace = agent.kind.has_value();
        else if (incumbent.isOnline() != agent.isOnline())
            replace = agent.isOnline();
        else
            replace
                = incumbent.lastSeenAt.value_or(QString()) < agent.lastSeenAt.value_or(QString());
        // A missing last-seen time compares as empty text, so it loses to any recorded one. The
        // strict comparison leaves the incumbent in place on a tie.
        if (replace)
            *found = agent;
    }
    return map;
}

std::optional<QString> typeSender(const CoordinationEvent &event)
{
    const QString lowered = event.type.toLower();
    // The first ".to_" splits the type. ".to_human" gives an empty name rather than none, which
    // senderName covers by falling back to the source.
    const qsizetype at = lowered.indexOf(QLatin1String(".to_"));
    if (at < 0)
        return std::nullopt;
    return lowered.left(at);
}

SenderAttribution senderName(const CoordinationEvent &event, const SenderDirectory &directory)
{
    const QString type = event.type.toLower();
    const std::optional<QString> named = typeSender(event);
    // The sender named in the type outranks the source: "claude-code.to_human" looks up "claude",
    // whatever source the event carries.
    const QString key = canonicalClientID(named.value_or(event.source));
    if (const auto agent = directory.agents.constFind(key); agent != directory.agents.cend())
        return {agent->displayName, DiscussionRole::Agent, true};
    // An empty retired name counts as no match and falls through to the guesses below.
    if (const QString retired = directory.retiredNames.value(key); !retired.isEmpty())
        return {retired, DiscussionRole::Agent, true};
    // The check that a current user is set matters: without it, an absent user and an absent actor
    // would compare equal and the row would say "You".
    const bool manual = event.source.toLower() == QLatin1String("manual");
    if (isHumanMessageType(type) && manual && directory.currentUserId
        && event.actor_id == directory.currentUserId)
        return {QStringLiteral("You"), DiscussionRole::Human, true};

    QString candidate;
    SenderAttribution attribution;
    if (isChatEventType(type)) {
        // An unmatched source is shown in its folded form, a name from the type is not: source
        // "claude-code" becomes "Claude", type "claude-code.to_human" becomes "Claude Code".
        candidate = named.value_or(key);
        if (isHumanMessageType(type) && manual) {
            // A person other than the signed-in one; isAttributed keeps its default of true, so no
            // claim is filed.
            attribution.role = DiscussionRole::Human;
        } else {
            attribution.role = DiscussionRole::Agent;
            // A consult reply counts as attributed even without a roster match, so it files no
            // claim.
            attribution.isAttributed = type == TallowinKit::CoordinationContract::consultReplyType;
            if (!attribution.isAttributed)
                fileAttributionClaim(directory.claims,
                                     candidate.isEmpty() ? event.source : candidate);
        }
    } else {
        attribution.role = DiscussionRole::System;
        // What a person did through the app or the API comes as "manual": that person, not
        // the server's word.
        if (manual)
            return {directory.currentUserId && event.actor_id == directory.currentUserId
                        ? QStringLiteral("You")
                        : QStringLiteral("Someone"),
                    DiscussionRole::System, true};
        // The raw source is used here, not the folded key, so "claude-code" reads "Claude Code".
        candidate = event.source.isEmpty() ? QStringLiteral("System") : event.source;
    }
    attribution.name = humanizedName(candidate.isEmpty() ? event.source : candidate);
    return attribution;
}

QString humanizedName(const QString &id)
{
    // Splitting without empty parts drops separators at either end. Only the first letter of a
    // word changes, so "myBot" becomes "MyBot".
    static const QRegularExpression separators(QStringLiteral("[_.-]+"));
    QString spaced = id;
    spaced.replace(separators, QStringLiteral(" "));
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word = word.left(1).toUpper() + word.mid(1);
    return words.join(QLatin1Char(' '));
}

std::optional<QString> messageText(const CoordinationEvent &event)
{
    if (!event.payload || !event.payload->isObject())
        return std::nullopt;
    for (const char *key : {"text", "message", "body"}) {
        const std::optional<QString> text
            = TallowinKit::stringMember(event.payload, QLatin1String(key));
        // A blank member does not end the search: a "text" of spaces with a "body" of "hi" gives
        // "hi".
        if (text && !text->trimmed().isEmpty())
            return text;
    }
    return std::nullopt;
}

QString typeLabelText(const QString &type)
{
    // The server calls a room a work package; the person never meets that word.
    static const QRegularExpression workPackage(QStringLiteral("work[_.]+package"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression separators(QStringLiteral("[_.]+"));
    QString label = type;
    // The room wording has to go in before the separators become spaces, because the pattern needs
    // "_" or "." between the words: "work_package.created" becomes "room.created", then "room
    // created".
    label.replace(workPackage, QStringLiteral("room"));
    return label.replace(separators, QStringLiteral(" "));
}

std::pair<std::optional<QString>, std::optional<QString>>
linkedObject(const CoordinationEvent &event)
{
    const QString id = event.subject_object_id.value_or(QString()).trimmed();
    if (id.isEmpty())
        return {};
    for (const char *key : {"object_title", "title", "note_title", "name"}) {
        const QString title = TallowinKit::stringMember(event.payload, QLatin1String(key))
                                  .value_or(QString())
                                  .trimmed();
        // A title that merely repeats the id is passed over, so a later key can still supply a
        // real one.
        if (!title.isEmpty() && title != id)
            return {id, title};
    }
    return {id, std::nullopt};
}
