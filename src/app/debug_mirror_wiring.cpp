#include "debug_mirror_wiring.h"

#include "api/sign_in_services.h"
#include "app_context.h"
#include "coordination/coordination_services.h"
#include "debug_injector_wiring.h"
#include "diagnostics/debug_mirror/debug_state_builder.h"
#include "diagnostics/diagnostics_services.h"
#include "diagnostics/loopback/debug_crud.h"
#include "discussion/conversation_services.h"
#include "discussion/object_naming_store.h"
#include "realtime/workspace_roster_store.h"
#include "teams/personas/model_resolution.h"
#include "teams/team_services.h"
#include "workspace_realtime.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The telemetry answers on its own thread and hands the records back through a callback.
QCoro::Task<QList<DispatchLifecycleRecord>> recentLifecycles(DispatchTelemetry &telemetry,
                                                             int limit)
{
    auto promise = std::make_shared<QPromise<QList<DispatchLifecycleRecord>>>();
    QFuture<QList<DispatchLifecycleRecord>> future = promise->future();
    promise->start();
    telemetry.recentRecords(limit, [promise](QList<DispatchLifecycleRecord> records) {
        promise->addResult(std::move(records));
        promise->finish();
    });
    co_await future;
    co_return future.resultCount() > 0 ? future.result() : QList<DispatchLifecycleRecord>();
}

} // namespace

DiagnosticsServices::Reaches diagnosticsReaches(AppContext &context)
{
    return {
        .currentRoom = [&context]() -> const DebugCurrentRoomReading * {
            return &context.debugInjection().injector;
        },
        .lifecycleRecords
        = [&context](
              int limit) { return recentLifecycles(context.coordination().telemetry, limit); },
        .interactions =
            [&context](std::optional<QString> agent, int limit) {
                return context.coordination().interactionLog.entries(agent, limit);
            },
        .objectNaming =
            [&context](QString objectId) {
                return context.conversations().namings.resolve(std::move(objectId));
            },
        .api = [&context]() -> APIClient * { return &context.signIn().api; },
        .rooms =
            [&context](QString method, std::optional<QString> id, QByteArray body) {
                return context.loopbackWrites().handleRooms(std::move(method), std::move(id),
                                                            std::move(body));
            },
        .teams =
            [&context](QString method, std::optional<QString> id, QByteArray body) {
                return context.loopbackWrites().handleTeams(std::move(method), std::move(id),
                                                            std::move(body));
            },
        // The models the CLI catalog picks for the personas' wishes.
        .cast =
            [&context] {
                TeamServices &teams = context.teams();
                return currentCast({context.realtime().roster(), teams.recipes,
                                    [&teams](const ModelSpec &wish, const QString &kind) {
                                        return resolvedModel(wish, kind, teams.catalog.catalog(),
                                                             std::nullopt);
                                    }});
            },
        // The snapshot reads every area's stores, and every area records into the diagnostics
        // built before them: the document is reached at each request, once the context is made.
        .stateDocument = [&context] { return context.debugState().document(); },
    };
}
