/*
 * Keeps the one current set of capabilities, with every change going through `setCapabilities`.
 */
#include "app/settings/settings_store.h"

#include "api/api_envelope.h"
#include "api/api_error.h"
#include "app/settings/settings_api.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

SettingsStore::SettingsStore(std::unique_ptr<SettingsAPI> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{ }

// Defined here because the header only forward-declares SettingsAPI, and the unique_ptr needs the
// complete type to delete it.
SettingsStore::~SettingsStore() = default;

void SettingsStore::setCapabilities(const WorkspaceCapabilities &capabilities)
{
    // An equal value emits nothing, so adopting the same role twice doesn't wake the observers.
    if (m_capabilities == capabilities)
        return;
    // Stored before the signal, so a slot that reads `capabilities` sees the new role.
    m_capabilities = capabilities;
    Q_EMIT capabilitiesChanged();
}

void SettingsStore::adoptRole(const WorkspaceDTO &workspace)
{
    setCapabilities({WorkspaceRoles::fromString(workspace.role)});
}

void SettingsStore::noteRefusal(const APIError &error)
{
    if (error.kind() == APIError::Kind::Forbidden)
        setCapabilities({WorkspaceRole::Viewer});
}
