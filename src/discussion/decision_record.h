#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// A binding decision recorded in a discussion or room. Only what is read so far: the room
// brief shows the titles of the decisions that are not superseded.
struct DecisionRecord
{
    QString id;
    QString title;
    std::optional<QString> rationale;
    QString status; // "active", "superseded", ...
    std::optional<QString> supersedes;
    std::optional<QString> discussionId;
    QString createdAt; // server timestamp
    QString updatedAt;

    bool operator==(const DecisionRecord &) const = default;
    // Strict: a missing id, title, status or either time fails the record.
    static std::optional<DecisionRecord> fromJson(const QJsonValue &value);
};
