#include "usage/usage_services.h"

UsageServices::UsageServices(Around around)
    : provider(std::move(around.roots), around.clock)
    , probe(std::move(around.capture), std::move(around.onlineAgents))
    , store(UsageStore::Collaborators {provider, registry, planLimits, probe, activity,
                                       around.defaults, around.clock, around.sleeper,
                                       std::move(around.paneSources)})
{ }
