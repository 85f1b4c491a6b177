#pragma once

#include "agents/providers/inference_provider.h"
#include "agents/providers/provider_registry.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "in_app_models.h"

class Keyring;
class UserDefaults;

// What starts, stops and answers agents: the providers known here and their factory, the models
// of in-app agents (the cloud models, with no keys until the providers are built, and the
// on-device model, none in this build), and the lifecycle controller. Main thread.
struct AgentControlServices
{
    AgentControlServices(const std::optional<QString> &keychainGroup, const Keyring &keyring,
                         UserDefaults &defaults, AgentLifecycleController::Services lifecycle);
    AgentControlServices(const AgentControlServices &) = delete;
    AgentControlServices &operator=(const AgentControlServices &) = delete;

    // The on-device model a roster row without one gets ("tallowin.prefs.defaultLocalModel").
    static QString defaultLocalModel(const UserDefaults &defaults);

    ProviderRegistry providers;
    InferenceProviderFactory providerFactory;
    ProviderApiAgentSupport apiModels;
    EmbeddedModelSupport localModel;
    // Starts, stops, restarts, refreshes and pauses agents; fed the shell's notifications.
    AgentLifecycleController lifecycle;
};
