/*
 * Decides which events of a feed show and which ids leave its window. Filtering puts an event
 * through the noise test first, lets the remaining permission requests pass, then tests kind,
 * sender and query, stopping at the first test that fails. Sender names for the filter and for the
 * list of choices come from directories built the same way, so a picked name matches. The trim
 * helpers only compute ids and bounds from the list they are given; they change nothing
 * themselves.
 */
#include "feed_filter.h"

#include "agents/adapters/coding_tools.h"
#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

using TallowinKit::CoordinationEvent;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// A tool reading a file (Claude's "Use Read", its row's `fileReadAction`) asks and is answered
// all day long; reads of /dev/null are dropped whole.
bool isPermissionNoise(const CoordinationEvent &event)
{
    const bool request = event.type == Contract::permissionRequestedEvent;
    if (!request && event.type != Contract::permissionDecidedEvent)
        return false;
    const CodingTool *tool = CodingTools::withKind(
        TallowinKit::stringMember(event.payload, QStringLiteral("agent_id")).value_or(QString()));
    if (!tool || !tool->fileReadAction
        || TallowinKit::stringMember(event.payload, QStringLiteral("action"))
            != *tool->fileReadAction)
        return false;
    // A file-read request is dropped whatever its detail; a decision on one stays unless its
    // detail mentions /dev/null.
    if (!request)
        return true;
    return TallowinKit::stringMember(event.payload, QStringLiteral("detail"))
        .value_or(QString())
        .contains(QLatin1String("/dev/null"));
}

SenderDirectory namingDirectory(const AgentsByClientID &agents,
                                const std::optional<QString> &currentUserId)
{
    SenderDirectory directory;
    directory.agents = agents;
    directory.currentUserId = currentUserId;
    return directory;
}

} // namespace

QString rawValue(DiscussionFeedKind kind)
{
    switch (kind) {
    case DiscussionFeedKind::Messages:
        return QStringLiteral("messages");
    case DiscussionFeedKind::System:
        return QStringLiteral("system");
    case DiscussionFeedKind::All:
        break;
    }
    return QStringLiteral("all");
}

std::optional<DiscussionFeedKind> discussionFeedKindFromRawValue(const QString &raw)
{
    // Matching goes through rawValue, so the spellings live in one place; it is exact, and
    // "Messages" gives nullopt.
    for (DiscussionFeedKind kind :
         {DiscussionFeedKind::All, DiscussionFeedKind::Messages, DiscussionFeedKind::System}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

bool DiscussionFilterState::isActive() const
{
    // A query of blanks alone does not count, just as filter() trims it to an empty needle.
    return kind != DiscussionFeedKind::All || !senders.isEmpty() || !query.trimmed().isEmpty();
}

QList<CoordinationEvent>
DiscussionFilterState::filter(const QList<CoordinationEvent> &events,
                              const AgentsByClientID &agentsByClientID,
                              const std::optional<QString> &currentUserId) const
{
    const QString needle = query.trimmed().toLower();
    const SenderDirectory directory = namingDirectory(agentsByClientID, currentUserId);
    QList<CoordinationEvent> passed;
    for (const CoordinationEvent &event : events) {
        if (isPermissionNoise(event))
            continue;
        // Placed after the noise test and before the others: a request passes whatever kind,
        // sender or query is chosen, but a file-read one is already gone.
        if (event.type == Contract::permissionRequestedEvent) {
            passed.append(event);
            continue;
        }
        const SenderAttribution sender = senderName(event, directory);
        if (kind == DiscussionFeedKind::System && sender.role != DiscussionRole::System)
            continue;
        // Messages needs both a chat type and a sender outside the System role, so an agent's
        // non-chat event passes neither narrower kind and shows only under All.
        if (kind == DiscussionFeedKind::Messages
            && (sender.role == DiscussionRole::System || !isChatEventType(event.type)))
            continue;
        if (!senders.isEmpty() && !senders.contains(sender.name))
            continue;
        if (!needle.isEmpty()) {
            // The fields are joined by spaces, so a query can also match across the end of one
            // field and the start of the next.
            const QString haystack
                = QStringList {sender.name, event.type, messageText(event).value_or(QString()),
                               event.source}
                      .join(QLatin1Char(' '))
                      .toLower();
            if (!haystack.contains(needle))
                continue;
        }
        passed.append(event);
    }
    return passed;
}

QStringList feedSenderOptions(const QList<CoordinationEvent> &events,
                              const AgentsByClientID &agentsByClientID,
                              const std::optional<QString> &currentUserId)
{
    const SenderDirectory directory = namingDirectory(agentsByClientID, currentUserId);
    // The set merges senders that share a name, so picking that name keeps the events of all of
    // them.
    QSet<QString> names;
    for (const CoordinationEvent &event : events)
        names.insert(senderName(event, directory).name);
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

OlderEventsTrim olderEventsToTrim(const QList<TallowinKit::CoordinationEvent> &events,
                                  qsizetype keeping, qint64 oldestSeq, bool hasOlder)
{
    const qsizetype drop = events.size() - keeping;
    if (keeping < 0 || drop < 1)
        return {{}, oldestSeq, hasOlder};
    OlderEventsTrim trim;
    for (qsizetype i = 0; i < drop; ++i)
        trim.droppedIDs.append(events.at(i).id);
    // With 5 events and `keeping` 3, drop is 2: the ids at 0 and 1 go, and the event at 2 supplies
    // the new oldest seq.
    trim.oldestSeq = events.at(drop).seq;
    // The dropped events now lie before the window, so this holds even when `hasOlder` came in
    // false.
    trim.hasOlder = true;
    return trim;
}

QStringList newerEventIDsToTrim(const QList<TallowinKit::CoordinationEvent> &events,
                                qsizetype keeping)
{
    if (keeping < 0 || events.size() - keeping < 1)
        return {};
    QStringList ids;
    for (qsizetype i = keeping; i < events.size(); ++i)
        ids.append(events.at(i).id);
    return ids;
}
