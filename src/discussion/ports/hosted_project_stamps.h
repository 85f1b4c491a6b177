#pragma once

#include "discussion/ports/hosted_visibility.h"
#include "tallowin_kit/json_value.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// An agent's request to publish a folder it built, read from its message's payload: the folder
// relative to the agent's working folder (checked, no trailing "/"), the cleaned project name,
// the visibility asked for, the person's message it answers and the project to update.
struct HostedProjectRequestStamp
{
    QString dir;
    QString name;
    HostedVisibility visibility = HostedVisibility::Private;
    std::optional<QString> parentEventId;
    std::optional<QString> projectId;

    bool operator==(const HostedProjectRequestStamp &) const = default;
};

// The receipt of a publish, carried by the person's reply: ids "hp_…" and "dep_…", the cleaned
// name and the project's https address.
struct HostedProjectReceiptStamp
{
    QString projectId;
    QString deploymentId;
    QString name;
    QUrl url;
    HostedVisibility visibility = HostedVisibility::Private;

    bool operator==(const HostedProjectReceiptStamp &) const = default;
};

// A publish request as the conversation shows it under the agent's message.
struct HostedFeedRequest
{
    HostedProjectRequestStamp stamp;
    QString eventId;
    QString agentId;
    std::optional<QString> scopeId;
    std::optional<QDateTime> createdAt;
    std::optional<QString> parentId;

    bool operator==(const HostedFeedRequest &) const = default;
};

// Reads the publishing stamps of a message payload, each checked by the publishing engine's
// rules. The publishing engine implements it; the default reads none.
class HostedProjectStampReading
{
public:
    virtual ~HostedProjectStampReading() = default;
    // The payload's "hosted_project_request".
    virtual std::optional<HostedProjectRequestStamp>
    requestStamp(const std::optional<TallowinKit::JSONValue> &payload) const
    {
        Q_UNUSED(payload)
        return std::nullopt;
    }
    // The payload's "hosted_project".
    virtual std::optional<HostedProjectReceiptStamp>
    receiptStamp(const std::optional<TallowinKit::JSONValue> &payload) const
    {
        Q_UNUSED(payload)
        return std::nullopt;
    }
};
