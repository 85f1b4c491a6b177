#pragma once

#include "wire_records.h"

#include <QMap>
#include <QVariantMap>

#include <optional>

namespace TallowinKit {

// A saved team, kept as a "team" object of the workspace memory.
struct TeamDTO
{
    QString id;
    QString localId;
    QString name;
    QStringList agentIds;
    QStringList roomIds;
    QMap<QString, QStringList> agentIdsByRoom;
    QMap<QString, qint64> avatars;
    QMap<QString, QMap<QString, QString>> personas;
    std::optional<QString> updatedAt;

    friend bool operator==(const TeamDTO &, const TeamDTO &) = default;
};

namespace TeamObject {

inline const QString type = QStringLiteral("team");
namespace Key {
inline const QString teamId = QStringLiteral("team_id");
inline const QString name = QStringLiteral("name");
inline const QString agentIds = QStringLiteral("agent_ids");
inline const QString roomIds = QStringLiteral("room_ids");
inline const QString agentIdsByRoom = QStringLiteral("agent_ids_by_room");
inline const QString avatars = QStringLiteral("avatars");
inline const QString personas = QStringLiteral("personas");
} // namespace Key

// The content of a team object (the caller sets the object type); empty maps are left out.
QVariantMap content(const QString &localId, const QString &name, const QStringList &agentIds,
                    const QStringList &roomIds,
                    const QMap<QString, QStringList> &agentIdsByRoom = {},
                    const QMap<QString, qint64> &avatars = {},
                    const QMap<QString, QMap<QString, QString>> &personas = {});
std::optional<TeamDTO> decode(const MemoryObjectDTO &object);
// One team per local id (or name), the most recently updated one.
QList<TeamDTO> deduplicated(const QList<TeamDTO> &teams);

} // namespace TeamObject

} // namespace TallowinKit
