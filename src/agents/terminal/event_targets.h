#pragma once

#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The fields of a coordination event that say whom it addresses.
struct EventAddress
{
    QString type;
    QString source;
    std::optional<QJsonValue> payload;
    std::optional<QString> taskId; // the payload's task id in its object-id form
};

struct IntendedTargets
{
    QStringList agents;
    bool addressesAll = false;
    bool operator==(const IntendedTargets &) const = default;
};

// What the caller knows to resolve written names.
struct TargetDirectory
{
    QHash<QString, QString> nameIndex; // lowercased display name -> agent id
    QSet<QString> rosterIds; // canonical ids of the roster's agents
    QHash<QString, QString> taskOwners; // task id -> owning agent id
};

// Whom the event is for; "all" addresses everyone.
IntendedTargets intendedTargets(const EventAddress &event, const TargetDirectory &directory);
// Which of the eligible agents the event names.
QStringList eligibleTargets(const EventAddress &event, const QSet<QString> &eligible,
                            const TargetDirectory &directory);
