#pragma once

#include "rooms/room_coordinator_override_registry.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

// One room's coordinator choice as every computer of the workspace shares it: one workspace
// fact per room, keyed "room-coordinator:" + room id.
struct RoomCoordinatorRecord
{
    static inline const QString factPrefix = QStringLiteral("room-coordinator:");

    int v = 1;
    QString room;
    std::optional<QString> coordinator; // canonical agent id; none once cleared
    QString setAt; // `stepsTimestamp` of the change
    QString setBy; // the writer's subscriber text
    QString reason; // `roomCoordinatorReasonWord`

    bool operator==(const RoomCoordinatorRecord &) const = default;

    // All six keys; a cleared coordinator is written as null.
    QJsonObject toJson() const;
    // Needs "v" (an integer), "room" (a string) and the key "coordinator" (a string or null);
    // the other three read as empty when missing or of another type. `failure` says why not:
    // "absent" when the "coordinator" key is missing.
    static std::optional<RoomCoordinatorRecord> fromJson(const QJsonObject &json,
                                                         QString *failure = nullptr);

    // The fact's value: compact JSON with sorted keys.
    std::optional<QString> factValue() const;
    // A fact's value as a record, when it decodes with v 1, a room, and a coordinator that is
    // null or not blank (kept untrimmed).
    static std::optional<RoomCoordinatorRecord> fromFactValue(const QString &value);

    QString factKey() const { return factPrefix + room; }
};

// The older per-workspace file of overrides, {"schemaVersion": 1, "overrides": {room: agent}},
// which the program only imports once and deletes.
namespace RoomCoordinatorOverrideStore {

// "<folder>/<workspace id with every / as _>.json"; makes the folder (failures ignored).
QString fileURL(const QString &folder, const QString &workspaceId);
// The file's overrides with a room and an agent each; none when the file is missing,
// unreadable, not of that shape or of another schema version.
std::optional<QList<QPair<QString, QString>>> read(const QString &path);
// Deletes the file; errors ignored.
void removeFile(const QString &path);
// The entries whose room has no fact yet, sorted by room id.
QList<QPair<QString, QString>> pendingImports(const QList<QPair<QString, QString>> &entries,
                                              const QSet<QString> &excluding);

} // namespace RoomCoordinatorOverrideStore
