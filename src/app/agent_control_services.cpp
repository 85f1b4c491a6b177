/*
 * Builds the agent services on one another and then connects the lifecycle controller to the
 * notification hub. The model manager feeds the provider factory, which serves both the cloud and
 * the on-device models.
 */
#include "agent_control_services.h"

#include "agent_lifecycle_wiring.h"

#include "agents/providers/provider_http.h"
#include "api/credentials/provider_key_store.h"
#include "foundation/user_defaults.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The on-device model of embedded agents whose roster row names none: a setting.
const QString defaultLocalModelKey = QStringLiteral("tallowin.prefs.defaultLocalModel");
const QString defaultLocalModelValue = QStringLiteral("google/gemma-4-e4b-it");

} // namespace

// Members are built in the order the header declares them, whatever the order here: `models` must
// stay ahead of `providerFactory`, and both it and `providerKeys` ahead of what takes them.
AgentControlServices::AgentControlServices(const std::optional<QString> &keychainGroup,
                                           const Keyring &keyring, UserDefaults &defaults,
                                           TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                           QUrl modelHubURL,
                                           AgentLifecycleController::Services lifecycle,
                                           ShellNotificationHub &hub,
                                           std::function<QList<DiscussionAgent>()> roster)
    : models({clock, sleeper}, std::move(modelHubURL), HubCache::standard())
    , providerFactory({clock, sleeper}, models)
    , providerKeys(std::make_shared<KeychainProviderKeyStore>(
          KeychainProviderKeyStore::forAccessGroup(keychainGroup, keyring)))
    , apiModels(providerKeys, providers, providerFactory, defaults)
    , localModel(providerFactory, defaultLocalModel(defaults))
    , lifecycle(std::move(lifecycle))
{
    // `this->` is needed: the plain name is the parameter, already moved from.
    subscribeAgentLifecycle(hub, this->lifecycle, std::move(roster));
}

QString AgentControlServices::defaultLocalModel(const UserDefaults &defaults)
{
    // Trimmed first, so a setting of only spaces counts as unset and gives the default.
    const QString stored = defaults.stringValue(defaultLocalModelKey).trimmed();
    return stored.isEmpty() ? defaultLocalModelValue : stored;
}
