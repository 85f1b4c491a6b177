#pragma once

#include "foundation/hook.h"
#include "rooms/room_coordinator_override_registry.h"
#include "rooms/supervision/room_coordinator_record.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace TallowinKit {
class Clock;
}
class SubscriptionServicing;

// The program's room coordinator overrides: one record per room that was ever set or cleared,
// kept in step with the workspace's facts so every computer of the workspace sees the same
// coordinators. A pull merges the facts into the records, where a local change not yet confirmed
// by the server wins; each change is written by one write task per room, changes made meanwhile
// fold into one more write, and a failed write goes again at the next pull. The first pull of a
// workspace imports the older local file once. A change of workspace starts a new generation,
// and every task of an older one drops its results. One for the run. Main thread.
class FactRoomCoordinatorOverrideRegistry final
    : public QObject
    , public RoomCoordinatorOverrideRegistry
{
    Q_OBJECT
public:
    // `legacyFolder`: where the older per-workspace files lie.
    FactRoomCoordinatorOverrideRegistry(const TallowinKit::Clock &clock, QString legacyFolder,
                                        QObject *parent = nullptr);
    ~FactRoomCoordinatorOverrideRegistry() override;

    // Runs once after the first pull of each workspace binding (team casting reseeds its rooms).
    Hook<void()> onFirstResolve;

    // Binds the workspace (a new one starts over: no records, not resolved) with the client the
    // facts go through and the text stamped as the writer, then starts a pull.
    void configure(const QString &workspaceId, std::shared_ptr<SubscriptionServicing> subscriptions,
                   const QString &subscriber);

    QCoro::Task<> pull() override;
    QHash<QString, QString> overrides() const override { return m_overrides; }
    bool isResolved() const override { return m_resolved; }
    void setCoordinator(const QString &roomId, const QString &agentId,
                        RoomCoordinatorChangeReason reason) override;
    void clearCoordinator(const QString &roomId, RoomCoordinatorChangeReason reason) override;

    const QMap<QString, RoomCoordinatorRecord> &records() const { return m_records; }
    std::optional<RoomCoordinatorRecord> record(const QString &roomId) const;

Q_SIGNALS:
    void recordsChanged();
    void overridesChanged();
    void resolvedChanged();

private:
    QCoro::Task<> doPull();
    void apply(const RoomCoordinatorRecord &record);
    void replaceRecords(QMap<QString, RoomCoordinatorRecord> records);
    RoomCoordinatorRecord stamped(const QString &roomId, std::optional<QString> coordinator,
                                  RoomCoordinatorChangeReason reason) const;
    void scheduleWrite(const QString &roomId);
    static QCoro::Task<> writeLoop(QPointer<FactRoomCoordinatorOverrideRegistry> self,
                                   QString roomId, quint64 generation);
    QCoro::Task<bool> write(QString roomId, quint64 generation);
    QCoro::Task<> importLegacy(QSet<QString> remoteRooms, quint64 generation);

    const TallowinKit::Clock &m_clock;
    const QString m_legacyFolder;
    QMap<QString, RoomCoordinatorRecord> m_records;
    QHash<QString, QString> m_overrides;
    bool m_resolved = false;
    std::optional<QString> m_workspaceId;
    std::shared_ptr<SubscriptionServicing> m_subscriptions;
    QString m_subscriber;
    quint64 m_generation = 0;
    QSet<QString> m_writing;
    QSet<QString> m_dirty;
    QSet<QString> m_unsent;
    bool m_pulling = false;
};
