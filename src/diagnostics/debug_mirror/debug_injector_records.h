#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The bodies a local tool posts to the debug mirror's write routes, and the answers. Requests
// are only decoded: every field is optional, unknown keys are ignored, and a body that is not
// an object, or holds a listed key of the wrong JSON type, does not decode. Results are only
// encoded, absent fields left out.

struct DebugInjectRequest
{
    std::optional<QString> asMode; // "as"
    std::optional<QString> agent;
    std::optional<QString> discussion;
    std::optional<QString> text;
    std::optional<QStringList> mentions;
    std::optional<QString> parentId; // "parentId"

    static std::optional<DebugInjectRequest> fromJson(const QByteArray &body);
};

struct DebugInjectResult
{
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> eventId;
    std::optional<QString> asMode;
    std::optional<QString> agentId;
    std::optional<QString> discussionId;
    std::optional<QString> discussionName;
    std::optional<QStringList> mentions;
    std::optional<QStringList> unresolvedMentions;

    QJsonObject toJson() const;
};

struct DebugConsultRequest
{
    std::optional<QString> expert;
    std::optional<QString> question;
    std::optional<QString> discussion;

    static std::optional<DebugConsultRequest> fromJson(const QByteArray &body);
};

struct DebugConsultResult
{
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> expert;
    std::optional<QString> discussionId;
    std::optional<QString> discussionName;
    std::optional<QString> note;

    QJsonObject toJson() const;
};
