#pragma once

#include "api/artifact_ref.h"
#include "page_send_stamp.h"
#include "sender_attribution.h"

#include "discussion/ports/hosted_project_stamps.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>

#include <optional>

// The sender's roster presence shown beside a message.
struct AgentPresence
{
    bool isOnline = false;
    std::optional<QDateTime> lastSeenAt;
    // Its CLI is being started here: not online yet, whatever the server lists.
    bool isWaking = false;

    bool operator==(const AgentPresence &) const = default;
};

// One conversation row, built from one workspace event. The shared client library's
// `TallowinKit::DiscussionMessage` is its twin, kept apart.
struct DiscussionMessage
{
    QString id;
    qint64 seq = 0;
    QString displayName;
    DiscussionRole role = DiscussionRole::System;
    std::optional<QString> body;
    QString typeLabel;
    std::optional<QDateTime> createdAt;
    std::optional<QString> subjectObjectId;
    std::optional<QString> linkedObjectTitle;
    std::optional<AgentPresence> senderPresence;
    std::optional<QString> senderColorHex;
    QStringList mentions;
    QList<ArtifactRef> attachments;
    std::optional<QString> parentEventId;
    qint64 replyCount = 0;
    std::optional<QString> agentID;
    std::optional<PageSendStamp> pageSend;
    std::optional<QString> pageSendMakerName;
    std::optional<HostedFeedRequest> hostedRequest;
    std::optional<HostedProjectReceiptStamp> hostedReceipt;

    bool operator==(const DiscussionMessage &) const = default;

    static DiscussionMessage fromEvent(const TallowinKit::CoordinationEvent &event,
                                       const SenderDirectory &directory);
};

// Whether a person's or agent's event without text shows "(no message)": it has no attachment
// and is conversation or a coordinator note. Never for the system.
bool wantsNoMessagePlaceholder(const TallowinKit::CoordinationEvent &event, DiscussionRole role);

// What a row shows as its text: a coordinator note's text for the system (nothing for other
// system events); else the message text, "(no message)" or empty. Mentions in it are written as
// names.
std::optional<QString> bodyText(const TallowinKit::CoordinationEvent &event, DiscussionRole role,
                                const QStringList &mentions, const SenderDirectory &directory);
