/*
 * Wires the store to the registries, probe, provider and activity built before it. The lambdas
 * keep pointers to `invoke` and `panes`, so both must outlive this object.
 */
#include "usage/usage_services.h"

UsageServices::UsageServices(Around around)
    : provider(std::move(around.roots), around.clock)
    , probe(
          [invoke = &around.invoke](QString commandLine, TallowinKit::Milliseconds timeout) {
              return invoke->captureStatus(std::move(commandLine), timeout);
          },
          std::move(around.onlineAgents))
    , store(UsageStore::Collaborators {
          provider, registry, planLimits, probe, activity, around.defaults, around.clock,
          around.sleeper, [panes = &around.panes] { return UsageStore::paneSources(*panes); }})
{ }
