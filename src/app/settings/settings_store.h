#pragma once

#include "app/settings/workspace_role.h"

#include <QObject>

#include <memory>

class APIError;
class SettingsAPI;
struct WorkspaceDTO;

// The settings' shared state: the user's role in the current workspace, which gates what only
// an owner or admin may do, and the settings API. One for the whole run, owned by the
// application context; the role starts as viewer until a workspace is loaded. Main thread.
class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(WorkspaceCapabilities capabilities READ capabilities NOTIFY capabilitiesChanged)
public:
    explicit SettingsStore(std::unique_ptr<SettingsAPI> api, QObject *parent = nullptr);
    ~SettingsStore() override;

    const WorkspaceCapabilities &capabilities() const { return m_capabilities; }
    void setCapabilities(const WorkspaceCapabilities &capabilities);
    // The role the workspace record names (the bootstrap, and the workspace pane with the
    // record an operation returned).
    void adoptRole(const WorkspaceDTO &workspace);
    // A forbidden answer to a rename, reset or delete lowers the role to viewer, so the gates
    // close until the next bootstrap; any other error changes nothing.
    void noteRefusal(const APIError &error);

    SettingsAPI &api() { return *m_api; }

Q_SIGNALS:
    void capabilitiesChanged();

private:
    const std::unique_ptr<SettingsAPI> m_api;
    WorkspaceCapabilities m_capabilities;
};
