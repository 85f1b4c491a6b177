#include "startup_bootstrap.h"

#include "api/session_controller.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/shell_logging.h"
#include "foundation/single_flight.h"

#include <QPointer>

StartupBootstrap::StartupBootstrap(AppContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{ }

QCoro::Task<> StartupBootstrap::run()
{
    QPointer<StartupBootstrap> self = this;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    SingleFlight::Body body = [self]() -> QCoro::Task<> {
        return self ? self->runBody() : []() -> QCoro::Task<> { co_return; }();
    };
    co_await m_context.bootstrapFlight().run(QString(), std::move(body));
}

QCoro::Task<> StartupBootstrap::runBody()
{
    QPointer<StartupBootstrap> self = this;
    qCInfo(lcShell) << "[bootstrap] connecting services";
    SessionController &session = m_context.session();
    co_await session.start();
    if (!self)
        co_return;
    if (session.isSignedIn()) {
        const APIResult<void> loaded = co_await m_context.workspace().reload();
        if (!self)
            co_return;
        self->m_workspacesLoaded = self->m_workspacesLoaded || bool(loaded);
        self->m_workspaceLoadError
            = loaded ? std::nullopt : std::optional<QString>(loaded.error().errorDescription());
        Q_EMIT self->loadStateChanged();
        if (loaded)
            co_await self->m_context.refresh();
        if (!self)
            co_return;
    }
    Q_EMIT self->finished();
}
