/*
 * Turns one workspace event into the row a conversation shows. The sender's name and role are
 * settled first, because the role decides how the text is read, whether the agent directory is
 * searched for the sender and which stamps are taken from the payload. No state is kept between
 * calls: the row is built from the event and the sender directory handed in.
 */
#include "conversation_message.h"

#include "feed_mentions.h"

#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/iso8601_date_parser.h"

using TallowinKit::CoordinationEvent;
using TallowinKit::ISO8601DateParser::parse;

bool wantsNoMessagePlaceholder(const CoordinationEvent &event, DiscussionRole role)
{
    if (role == DiscussionRole::System || !ArtifactRef::list(event.payload).isEmpty())
        return false;
    return isChatEventType(event.type)
        || event.type.toLower() == TallowinKit::CoordinationContract::coordinatorNoteType;
}

// Only a system event can come out without a value; for people and agents the result is at least
// an empty string. If messageText finds nothing in a person's event that carries one attachment,
// the body is "" and no placeholder stands beside the file.
std::optional<QString> bodyText(const CoordinationEvent &event, DiscussionRole role,
                                const QStringList &mentions, const SenderDirectory &directory)
{
    std::optional<QString> body;
    if (role == DiscussionRole::System) {
        if (event.type == TallowinKit::CoordinationContract::coordinatorNoteType)
            body = messageText(event);
    } else {
        body = messageText(event);
        if (!body)
            body = wantsNoMessagePlaceholder(event, role) ? QStringLiteral("(no message)")
                                                          : QString();
    }
    if (body)
        body = mentionDisplayText(*body, mentions, directory.agents, directory.retiredNames);
    return body;
}

DiscussionMessage DiscussionMessage::fromEvent(const CoordinationEvent &event,
                                               const SenderDirectory &directory)
{
    DiscussionMessage message;
    const SenderAttribution sender = senderName(event, directory);
    message.id = event.id;
    message.seq = event.seq;
    message.displayName = sender.name;
    message.role = sender.role;
    std::tie(message.subjectObjectId, message.linkedObjectTitle) = linkedObject(event);
    // Must be filled before the body, since bodyText uses this list to write mentions as names.
    message.mentions = mentionIDs(event.payload);
    message.body = bodyText(event, sender.role, message.mentions, directory);
    message.typeLabel = typeLabelText(event.type);
    message.createdAt = parse(QStringView(event.created_at));
    message.attachments = ArtifactRef::list(event.payload);
    message.parentEventId = event.parent_id;
    message.replyCount = event.reply_count.value_or(0);

    // The directory is searched by canonical client id, so the id is normalised first; a sender
    // found by typeSender wins over the event's source.
    const QString key = canonicalClientID(typeSender(event).value_or(event.source));
    // Points into the directory's own hash, so it is good only for this call. It stays null for
    // people, the system and agents the directory lacks, whose presence, colour and agent id then
    // stay unset.
    const DiscussionAgent *matched = nullptr;
    if (sender.role == DiscussionRole::Agent) {
        if (const auto found = directory.agents.constFind(key); found != directory.agents.cend())
            matched = &*found;
    }
    if (matched) {
        message.senderPresence = AgentPresence {matched->isOnline(), parse(matched->lastSeenAt)};
        message.senderColorHex = matched->avatarColor;
        message.agentID = matched->agentId;
    }

    if (sender.role == DiscussionRole::Human) {
        message.pageSend = PageSendStamp::fromPayload(event.payload);
        if (message.pageSend && message.pageSend->madeBy) {
            // A maker missing from the directory leaves just the name unset; the stamp itself
            // stays on the row.
            const auto maker
                = directory.agents.constFind(canonicalClientID(*message.pageSend->madeBy));
            if (maker != directory.agents.cend())
                message.pageSendMakerName = maker->displayName;
        }
        if (directory.hostedStamps)
            message.hostedReceipt = directory.hostedStamps->receiptStamp(event.payload);
    } else if (sender.role == DiscussionRole::Agent && directory.hostedStamps) {
        // Relies on createdAt and the roster match made above; an agent without a match is
        // identified by the event's source.
        if (auto stamp = directory.hostedStamps->requestStamp(event.payload)) {
            message.hostedRequest = HostedFeedRequest {std::move(*stamp),
                                                       event.id,
                                                       matched ? matched->agentId : event.source,
                                                       event.subject_object_id,
                                                       message.createdAt,
                                                       event.parent_id};
        }
    }
    return message;
}
