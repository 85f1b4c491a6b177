#pragma once

#include "delivery_world.h"
#include "observation_world.h"
#include "quiet_receipts.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/ports/cli_catalog_source.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "app/status/network_health_store.h"
#include "app/workspace_graph.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/ports/card_dispatch_recording.h"
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/ports/service_status_reading.h"
#include "coordination/responders/in_app_model_support.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "memory/decision_profile/user_profile_store.h"
#include "rooms/supervision/room_resume.h"
#include "teams/persona_reading.h"

#include <QTemporaryDir>

namespace TestSupport {

// What a workspace graph's delivery reads and reports to beyond the workspace, real and empty
// over the test's one clock and sleeper: the delivery world's registries, the observation
// world's pieces, receipts, hooks, loop health, board holds, resume keys and network health; the
// in-app responders' reaches (no CLI
// catalogue, no model keys, no on-device model, nothing seated, an empty decision profile in a
// folder of its own, a log nobody reads); and a status reading and debug mirror that never read
// or capture. `shared()` hands them out with the test's panes and telemetry. Outlives the graph.
struct WorkspaceDeliveryWorld
{
    WorkspaceDeliveryWorld(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper)
        : registries(clock, sleeper)
        , observation(clock, sleeper)
        , quiet(clock)
        , sleeper(sleeper)
        , resumes(clock)
        , invoke(sleeper)
        , decisionProfile(profileFolder.path(), clock)
    { }

    WorkspaceDeliveryShared shared(TerminalRegistry &terminals, DispatchTelemetrySink &telemetry,
                                   const QString &subscriber)
    {
        return {.terminals = terminals,
                .telemetry = telemetry,
                .subscriber = subscriber,
                .responders = {.commands = LocalAgentCommands::none(),
                               .invoke = invoke,
                               .providers = registries.providers,
                               .recipes = recipes,
                               .catalog = catalog,
                               .apiModels = apiModels,
                               .localModel = localModel,
                               .receipts = quiet.receipts,
                               .interactionLog = interactionLog,
                               .mirror = mirror,
                               .replies = replies,
                               .decisionProfile = decisionProfile,
                               .steps = registries.steps,
                               .defaultModel = {}},
                .hooks = hooks,
                .loopHealth = loopHealth,
                .boardHolds = boardHolds,
                .sleeper = sleeper,
                .receipts = quiet.receipts,
                .registries = registries.registries(),
                .resumes = resumes,
                .serviceStatus = serviceStatus,
                .networkHealth = networkHealth,
                .mirror = replies,
                .cardDispatches = CardDispatchRecording::none(),
                .deliveryEnabled = [] { return true; },
                .observation = observation.shared()};
    }

    DeliveryWorld registries;
    ObservationWorld observation;
    QuietReceipts quiet;
    TallowinKit::Sleeper &sleeper;
    DeliveryHooks hooks;
    DeliveryLoopHealth loopHealth;
    BoardHoldRegistry boardHolds;
    RoomResumeRegistry resumes;
    ServiceStatusReading serviceStatus;
    NetworkHealthStore networkHealth;
    CLIInvoke invoke;
    PersonaReading recipes;
    CLICatalogSource catalog;
    ApiAgentSupport apiModels;
    LocalAgentSupport localModel;
    CoordinatorInteractionLog interactionLog;
    DebugMirrorRecording mirror;
    DebugMirrorDispatch replies;
    QTemporaryDir profileFolder;
    UserProfileStore decisionProfile;
};

} // namespace TestSupport
