#pragma once

#include "teams/personas/team_records.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class PersonaReading;

// The workspace object that mirrors a deployed team (type "team"): its content format, the
// readers of a published copy's content, and the builders of its entries. No state.
namespace TeamPublisher {

inline const QString objectType = QStringLiteral("team");
// The team sync's log: "com.tallowin.desktop" / "teams".
const QLoggingCategory &log();

// One JSON value of any shape, read as the first of these shapes that fits; anything else
// (null included) reads as the empty text. Decoding never fails.
struct AnyDecodable
{
    using TextMap = QMap<QString, QString>;
    std::variant<QString, QStringList, QMap<QString, QStringList>, QMap<QString, TextMap>,
                 QMap<QString, double>, double, bool>
        value;

    static AnyDecodable decode(const QJsonValue &json);
    bool operator==(const AnyDecodable &) const = default;
};

// A published copy as listed: its content read value by value. Each reader answers empty when
// the content, the key or the shape is missing.
struct PublishedTeam
{
    QString id;
    std::optional<QString> type;
    std::optional<QString> updatedAt;
    std::optional<QMap<QString, AnyDecodable>> content;

    static QMap<QString, AnyDecodable> decodeContent(const QJsonObject &content);

    QString teamId() const;
    QString name() const;
    QStringList agentIds() const;
    QStringList roomIds() const;
    QStringList stringList(const QString &key) const;
    // Numbers truncated toward zero; one that is not finite or does not fit an int is left out.
    QMap<QString, int> avatars() const;
    QMap<QString, QStringList> agentIdsByRoom() const;
    QMap<QString, QMap<QString, QString>> personas() const;

private:
    const AnyDecodable *value(const QString &key) const;
};

// What one deployed team publishes.
struct TeamContent
{
    QString teamId;
    QString name;
    QStringList agentIds; // the lead first, never repeated
    QStringList roomIds; // compared as a set
    QMap<QString, QStringList> agentIdsByRoom;
    QMap<QString, int> avatars;
    QMap<QString, QMap<QString, QString>> personas;

    bool operator==(const TeamContent &) const = default;

    // What a published copy holds, through the readers.
    static TeamContent read(const PublishedTeam &copy);

    // The object's title: the name, or "Retired team" for an empty one.
    QString title() const;
    // The empty maps are left out; "room_ids" is always written.
    QJsonObject toJson() const;
    // Whether the published copy already holds this content (rooms as a set, the rest exactly,
    // a missing entry as empty).
    bool isPublishedIn(const PublishedTeam &copy) const;
};

// The lead's agent id first, then the team's other agent ids in order.
QStringList publishedAgentIds(const DeployedTeam &team);
// Per room, in the given order, the team's members seated there; rooms with none left out, a
// repeated room replacing the earlier one.
QMap<QString, QStringList> agentIdsByRoom(const DeployedTeam &team, const QStringList &rooms,
                                          const QMap<QString, QString> &seats);
// Per agent (the first time it comes), its persona's "recipe_id", and "role", "strength" and
// "weakness" when not blank, trimmed; agents without a known persona left out. `personaByAgent`
// is keyed by canonical agent id; of repeated persona ids the later persona wins.
QMap<QString, QMap<QString, QString>> teamContent(const QStringList &agentIds,
                                                  const QHash<QString, QString> &personaByAgent,
                                                  const QList<AgentRecipe> &personas);
// The content of a deployed team from the store's seats, avatars and personas now.
TeamContent contentOf(const DeployedTeam &team, const QStringList &rooms,
                      const PersonaReading &store);

} // namespace TeamPublisher
