#pragma once

#include "discussion/ports/hosted_project_stamps.h"

#include "tallowin_kit/json_value.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// The payloads of an agent's publish request ("hosted_project_request") and of a publish
// receipt ("hosted_project"), read strictly from what agents and the server wrote.

// The request a payload carries, or none when any rule fails.
std::optional<HostedProjectRequestStamp>
hostedRequestStamp(const std::optional<TallowinKit::JSONValue> &payload);
// The receipt a payload carries, or none when any rule fails.
std::optional<HostedProjectReceiptStamp>
hostedReceiptStamp(const std::optional<TallowinKit::JSONValue> &payload);

// The receipt object: "project_id", "deployment_id", "name", "url", "visibility".
QJsonObject receiptPayload(const HostedProjectReceiptStamp &receipt);

// The event posted in the request's thread when its publish went live.
struct HostedReceiptRequest
{
    QString requestEventId;
    QString agentId;
    std::optional<QString> roomScopeId;
};
QJsonObject receiptEventBody(const HostedProjectReceiptStamp &receipt,
                             const HostedReceiptRequest &request);

// The text without control and invisible formatting characters.
QString removingInvisibles(const QString &text);

// A folder an agent asks to publish, relative to its working folder: none when empty, longer
// than 512 characters, starting with "/" or "~", holding a backslash or NUL, or with an empty,
// "." or ".." component once trailing "/" are removed; else without them.
std::optional<QString> validatedRequestDirectory(const std::optional<QString> &dir);

// Whether an address is a project link on the hosting domain: https, no user, password or
// port, and a host of one DNS label (1 to 63 of "a-z0-9-", no hyphen at either end) before
// the domain.
bool isHostedProjectLink(const QUrl &url, const QString &hostingDomain);

// The conversation model's reader of both stamps.
class HostedStampReader final : public HostedProjectStampReading
{
public:
    std::optional<HostedProjectRequestStamp>
    requestStamp(const std::optional<TallowinKit::JSONValue> &payload) const override
    {
        return hostedRequestStamp(payload);
    }
    std::optional<HostedProjectReceiptStamp>
    receiptStamp(const std::optional<TallowinKit::JSONValue> &payload) const override
    {
        return hostedReceiptStamp(payload);
    }
};
