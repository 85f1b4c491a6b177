#pragma once

#include "app/connection_health.h"
#include "foundation/hook.h"
#include "ui/kit/status_views.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <optional>

class AppPreferences;
class SettingsStore;
class SettingsSwitch;
class SettingsValueRow;
class TWStatusPill;
class WorkspaceSession;
class WorkspaceSettingsView;

namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// The Data pane: the workspace's name (renamed in place), where its data lives, its refresh
// status and last sync (its age read again while the pane shows), the offline-reading switch and
// the local cache with its clear action.
class DataSettingsView final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        WorkspaceSession &workspaces;
        SettingsStore &store;
        AppPreferences &preferences;
        QString cacheLocation;
        ConnectionHealth health;
        // Read again while the pane shows: the program syncs all along.
        Required<std::optional<QDateTime>()> lastSyncedAt;
        const TallowinKit::Clock &clock;
        Required<void()> onClearCache;
    };

    explicit DataSettingsView(Inputs inputs, QWidget *parent = nullptr);

    // The refresh pill's text and status for a health.
    static std::pair<QString, TWStatus> healthPill(const ConnectionHealth &health);
    // "Never", or the compact age of the last sync ("just now", "5m ago").
    static QString lastSyncText(const std::optional<QDateTime> &lastSyncedAt, const QDateTime &now);

    WorkspaceSettingsView *workspace() const { return m_workspace; }
    SettingsSwitch *offlineSwitch() const { return m_offline; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshLastSync();

    Required<std::optional<QDateTime>()> m_lastSyncedAt;
    const TallowinKit::Clock &m_clock;
    WorkspaceSettingsView *m_workspace;
    SettingsValueRow *m_lastSync = nullptr;
    SettingsSwitch *m_offline;
    // While the pane shows, the age is read again now and then.
    QTimer m_lastSyncClock;
};
