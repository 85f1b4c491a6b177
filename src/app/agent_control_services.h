#pragma once

#include "agents/admin/ports/local_models.h"
#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/inference_provider.h"
#include "agents/providers/provider_registry.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "in_app_models.h"

class Keyring;
class ProviderKeyStoring;
class ShellNotificationHub;
class UserDefaults;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// What starts, stops and answers agents: the on-device model manager, the provider registry and
// its factory (whose in-app provider holds the manager), the models of
// in-app agents (the cloud models over the stored keys, and the on-device model, which answers
// no one), and the lifecycle controller. Main thread.
struct AgentControlServices
{
    // The lifecycle answers the hub's agent notifications from the start, over `roster`.
    AgentControlServices(const std::optional<QString> &keychainGroup, const Keyring &keyring,
                         UserDefaults &defaults, TallowinKit::Clock &clock,
                         TallowinKit::Sleeper &sleeper, QUrl modelHubURL,
                         AgentLifecycleController::Services lifecycle, ShellNotificationHub &hub,
                         std::function<QList<DiscussionAgent>()> roster);
    AgentControlServices(const AgentControlServices &) = delete;
    AgentControlServices &operator=(const AgentControlServices &) = delete;

    // The on-device model a roster row without one gets ("tallowin.prefs.defaultLocalModel").
    static QString defaultLocalModel(const UserDefaults &defaults);

    // Downloads the catalogue's models from the hub at `modelHubURL` into the XDG cache folder.
    EmbeddedModelManager models;
    // The same models as the local coordinator setup loads and clears them.
    ManagedLocalModels localModels {models};
    BuiltInProviderRegistry providers;
    RegistryProviderFactory providerFactory;
    // The user's cloud provider keys in the keyring: what the in-app models read and the
    // settings' provider cards save and remove.
    const std::shared_ptr<ProviderKeyStoring> providerKeys;
    ProviderApiAgentSupport apiModels;
    EmbeddedModelSupport localModel;
    // Starts, stops, restarts, refreshes and pauses agents; fed the shell's notifications.
    AgentLifecycleController lifecycle;
};
