/*
 * Prepares what a person's message is sent with. messageMentions settles the addressees from the
 * caller's list or from the scope's coordinators, and messageBody then writes the finished list,
 * the text and the scope's ids into the JSON body. Both work purely on their arguments, so the
 * caller must pass the roster, seats and override state as they are at sending time.
 */
#include "conversation_send.h"

#include "feed_mentions.h"

#include "discussion/all_mention.h"
#include "tallowin_kit/coordination_contract.h"

#include <QJsonArray>

namespace Contract = TallowinKit::CoordinationContract;

QStringList messageMentions(const QStringList &given, const SendScope &scope,
                            const WorkspaceCoordinator &workspaceCoordinator,
                            bool roomOverridesResolved, const QList<DiscussionAgent> &agents,
                            const QStringList &seatedIds)
{
    QStringList mentions = given;
    if (mentions.isEmpty()) {
        // Outside a room there are no overrides to wait for, so the gate is open at once. In a
        // room whose overrides are still unresolved, neither coordinator is filled in and the
        // fallback to "all" is refused too, so a message is not addressed on the strength of a
        // coordinator that an override may replace.
        const bool gateOpen = !scope.roomID || roomOverridesResolved;
        std::optional<QString> primary;
        std::optional<QString> secondary;
        if (gateOpen) {
            // A room's own coordinator hides the discussion's; the two are never both tried.
            primary = scope.roomCoordinatorAgentId ? scope.roomCoordinatorAgentId
                                                   : scope.coordinatorAgentId;
            secondary = workspaceCoordinator.agentIdIfAny();
        }
        bool fallback = false;
        // An Unknown kind blocks only the fallback; the coordinators picked above are still tried.
        if (workspaceCoordinator.kind != WorkspaceCoordinator::Kind::Unknown) {
            // A room's "@all" is its team: a room without one has nobody it reaches.
            if (scope.roomID)
                fallback = gateOpen && !seatedIds.isEmpty();
            else
                fallback = scope.mode.kind() != DiscussionMode::Kind::Discussion
                    || scope.coordinatorResolved;
        }
        // The first candidate that coordinatorMention accepts ends the search. With a room
        // coordinator it rejects and a workspace coordinator it accepts, the message goes to the
        // latter alone, even when the fallback is allowed.
        if (const auto first = coordinatorMention(primary, agents))
            mentions = {*first};
        else if (const auto second = coordinatorMention(secondary, agents))
            mentions = {*second};
        else if (fallback)
            mentions = {Contract::allAddressee};
    }
    // Runs on the caller's own mentions as well, so an "all" given explicitly is expanded like the
    // fallback one.
    return expandAllMention(mentions, seatedIds);
}

QJsonObject messageBody(const QString &trimmedText, const QStringList &mentions,
                        const QList<ArtifactRef> &attachments, const SendScope &scope,
                        const std::optional<DecisionAnswer> &decisionAnswer,
                        const std::optional<StaffingAnswerInput> &staffingAnswer)
{
    // An id or name that is set but empty counts as missing, so its key is left out rather than
    // sent as "".
    const auto present
        = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    QJsonObject payload {{QStringLiteral("text"), trimmedText}};
    if (!mentions.isEmpty())
        payload.insert(QStringLiteral("mentions"), QJsonArray::fromStringList(mentions));
    if (!attachments.isEmpty()) {
        QJsonArray files;
        for (const ArtifactRef &attachment : attachments)
            files.append(attachment.payloadObject());
        payload.insert(QStringLiteral("attachments"), files);
    }
    if (present(scope.discussionName))
        payload.insert(QStringLiteral("discussion_name"), *scope.discussionName);
    // The board takes the room's place in the payload: board "b1" with room "r1" sends room_id
    // "b1".
    const std::optional<QString> room = scope.boardID ? scope.boardID : scope.roomID;
    if (present(room))
        payload.insert(QStringLiteral("room_id"), *room);
    if (present(scope.taskID))
        payload.insert(QStringLiteral("task_id"), *scope.taskID);
    if (decisionAnswer)
        payload.insert(Contract::decisionAnswerKey,
                       DecisionAnswer::payload(decisionAnswer->requestId, decisionAnswer->optionId,
                                               decisionAnswer->label));
    if (staffingAnswer)
        payload.insert(
            Contract::staffingAnswerKey,
            StaffingAnswer::payload(staffingAnswer->planId, staffingAnswer->assignments));

    // The payload is copied into the body here, so anything inserted into it later would not be
    // sent.
    QJsonObject body {{QStringLiteral("topic"), Contract::agentMessageTopic},
                      {QStringLiteral("type"), QStringLiteral("human.message")},
                      {QStringLiteral("payload"), payload}};
    if (const std::optional<QString> subject = scope.mode.scopeId())
        body.insert(QStringLiteral("subject_object_id"), *subject);
    return body;
}
