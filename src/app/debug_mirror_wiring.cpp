#include "debug_mirror_wiring.h"

#include "api/sign_in_services.h"
#include "app_context.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "discussion/object_naming_store.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>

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

void wireDebugMirrorSources(AppContext &context)
{
    DebugMirrorSources &sources = context.diagnostics().debugMirror.sources;
    sources.lifecycleRecords = [telemetry = &context.coordination().telemetry](int limit) {
        return recentLifecycles(*telemetry, limit);
    };
    sources.interactions
        = [log = &context.coordination().interactionLog](std::optional<QString> agent, int limit) {
              return log->entries(agent, limit);
          };
    sources.objectNaming = [namings = &context.conversations().namings](QString objectId) {
        return namings->resolve(std::move(objectId));
    };
    sources.api = [api = &context.signIn().api]() -> APIClient * { return api; };
}
