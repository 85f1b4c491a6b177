#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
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

// One persona a consult may name.
struct DebugExpertInfo
{
    QString id;
    QString name;
    QString role;
    QString model;
    QString effort;

    QJsonObject toJson() const;
};

// One entry of the discussion list; the Lobby entry has no id.
struct DebugDiscussionInfo
{
    std::optional<QString> id;
    QString name;
    std::optional<QString> coordinatorAgentId;

    QJsonObject toJson() const;
};

// One roster agent as the debugger sees it.
struct DebugAgentInfo
{
    QString agentId;
    QString name;
    std::optional<QString> kind;
    bool online = false;
    std::optional<QString> scopeRoom;
    std::optional<QString> scopeMode; // "live" or "frozen", only with a scope room

    QJsonObject toJson() const;
};

// The Rooms selection and the current team. Decoding needs "kind" and "default_scope".
struct DebugCurrentRoom
{
    QString kind = QStringLiteral("all"); // "all", "lobby" or "room"
    std::optional<QString> roomId;
    std::optional<QString> name;
    QString defaultScope = QStringLiteral("general");
    std::optional<QString> boundTeamId;
    std::optional<QStringList> boundTeamMembers;
    std::optional<QString> selectedTeamId;
    std::optional<QStringList> selectedTeam;
    std::optional<int> tasksDone;
    std::optional<int> tasksTotal;
    std::optional<QHash<QString, int>> tasksByColumn;

    QJsonObject toJson() const;
    static std::optional<DebugCurrentRoom> fromJson(const QByteArray &body);
    bool operator==(const DebugCurrentRoom &) const = default;
};

// The body of a room or team selection.
struct DebugRoomSelectRequest
{
    std::optional<QString> room;
    std::optional<QString> team;

    static std::optional<DebugRoomSelectRequest> fromJson(const QByteArray &body);
};

// Lists of records in their JSON form.
template<typename Record> QJsonArray debugRecordsJson(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}
