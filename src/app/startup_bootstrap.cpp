#include "startup_bootstrap.h"

#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_logging.h"
#include "app/shell_services.h"
#include "foundation/single_flight.h"
#include "teams/team_services.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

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
    // The hosted sign-in client loads its stored client while the session waits for it.
    if (FrontendApiAuthClient *hosted = m_context.signIn().hostedAuth.get())
        hosted->load();
    // The installed CLIs' versions, the server's catalog and its persona library, on their own.
    m_context.teams().catalog.refreshIfStale();
    m_context.teams().personaLibrary.refreshIfStale();
    SessionController &session = m_context.signIn().session;
    co_await session.start();
    // A quit under way: the workspaces are not loaded any more.
    if (!self || self->m_context.isWorkspaceWorkHeld())
        co_return;
    installRecovery();
    if (session.isSignedIn()) {
        const bool loaded = co_await loadWorkspaces();
        if (!self)
            co_return;
        ConnectionRecoveryController &recovery = self->m_context.shell().recovery;
        recovery.rule.consecutiveFailures = loaded ? 0 : recovery.rule.consecutiveFailures + 1;
        recovery.evaluate();
        if (loaded)
            co_await self->m_context.refresh();
        if (!self)
            co_return;
    }
    Q_EMIT self->finished();
}

QCoro::Task<bool> StartupBootstrap::loadWorkspaces()
{
    QPointer<StartupBootstrap> self = this;
    const APIResult<void> loaded = co_await m_context.signIn().workspace.reload();
    if (!self)
        co_return bool(loaded);
    m_workspacesLoaded = m_workspacesLoaded || bool(loaded);
    m_workspaceLoadError
        = loaded ? std::nullopt : std::optional<QString>(loaded.error().errorDescription());
    Q_EMIT loadStateChanged();
    co_return bool(loaded);
}

void StartupBootstrap::installRecovery()
{
    ConnectionRecoveryController &recovery = m_context.shell().recovery;
    QPointer<StartupBootstrap> self = this;
    AppContext *context = &m_context;
    recovery.loadWorkspace = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->loadWorkspaces();
    };
    recovery.refreshContext = [context]() -> QCoro::Task<> { co_await context->refresh(); };
    recovery.authSnapshot = [context] {
        const AuthState &state = context->signIn().session.state();
        return ConnectionRecoveryController::AuthSnapshot {state.kind == AuthState::Kind::SignedIn,
                                                           state.kind == AuthState::Kind::Error};
    };
    recovery.performSignIn
        = [context]() -> QCoro::Task<> { co_await context->shell().interactiveSignIn().signIn(); };
}
