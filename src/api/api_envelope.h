#pragma once

#include "foundation/json_decoding.h"

#include <QList>
#include <QString>

#include <optional>

// An agent already held by another host, reported in the meta of presence calls.
struct PresenceConflict
{
    struct Host
    {
        QString hostId;
        QString name;
        static std::optional<Host> fromJson(const QJsonValue &value);
        bool operator==(const Host &) const = default;
    };

    QString agentId;
    QString heldBySessionId;
    std::optional<Host> heldByHost;

    static std::optional<PresenceConflict> fromJson(const QJsonValue &value);
    bool operator==(const PresenceConflict &) const = default;
};

// Request metadata of every success body.
struct APIMeta
{
    QString requestId;
    std::optional<QString> workspaceId;
    std::optional<QString> nextCursor;
    std::optional<QList<PresenceConflict>> presenceConflicts;

    static std::optional<APIMeta> fromJson(const QJsonValue &value);
};

// The success body {data, meta}; `data` and `meta.request_id` are required. `data` is read as a
// page: its lists of records leave out the records that do not decode (`leftOut` counts them;
// `sent` counts what they held, read or not, and `lastSentId` is the last one's id).
template<typename T> struct APIEnvelope
{
    T data;
    APIMeta meta;
    int leftOut = 0;
    int sent = 0;
    std::optional<QString> lastSentId;

    static std::optional<APIEnvelope> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        int leftOut = 0;
        int sent = 0;
        std::optional<QString> lastSentId;
        T data = [&] {
            const TallowinKit::PageReading page;
            T read = reader.required<T>(QLatin1String("data"));
            leftOut = page.leftOut();
            sent = page.sent();
            lastSentId = page.lastSentId();
            return read;
        }();
        APIEnvelope envelope {std::move(data), reader.required<APIMeta>(QLatin1String("meta")),
                              leftOut, sent, std::move(lastSentId)};
        return reader.finish(std::move(envelope));
    }
};

// The error body {error {code, message}, meta {request_id}}; all four values required.
struct APIErrorBody
{
    QString code;
    QString message;
    QString requestId;

    static std::optional<APIErrorBody> fromJson(const QJsonValue &value);
    bool operator==(const APIErrorBody &) const = default;
};

// One workspace the user belongs to.
struct WorkspaceDTO
{
    QString id;
    QString name;
    QString slug;
    std::optional<QString> role;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> coordinatorAgentId;
    std::optional<QString> pendingDeleteAt;

    static std::optional<WorkspaceDTO> fromJson(const QJsonValue &value);
    bool operator==(const WorkspaceDTO &) const = default;
};
