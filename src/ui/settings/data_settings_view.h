#pragma once

#include "app/connection_health.h"
#include "foundation/hook.h"
#include "ui/kit/status_views.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AppPreferences;
class SettingsStore;
class SettingsSwitch;
class TWStatusPill;
class WorkspaceSession;
class WorkspaceSettingsView;

// The Data pane: the workspace's name (renamed in place), where its data lives, its refresh
// status and last sync, the offline-reading switch and the local cache with its clear action.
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
        std::optional<QDateTime> lastSyncedAt;
        QDateTime now;
        Required<void()> onClearCache;
    };

    explicit DataSettingsView(Inputs inputs, QWidget *parent = nullptr);

    // The refresh pill's text and status for a health.
    static std::pair<QString, TWStatus> healthPill(const ConnectionHealth &health);
    // "Never", or the compact age of the last sync ("just now", "5m ago").
    static QString lastSyncText(const std::optional<QDateTime> &lastSyncedAt, const QDateTime &now);

    WorkspaceSettingsView *workspace() const { return m_workspace; }
    SettingsSwitch *offlineSwitch() const { return m_offline; }

private:
    WorkspaceSettingsView *m_workspace;
    SettingsSwitch *m_offline;
};
