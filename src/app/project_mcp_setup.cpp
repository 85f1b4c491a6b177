#include "project_mcp_setup.h"

#include "agents/adapters/cli_invoke.h"
#include "installers/background_work.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"

#include <QUrl>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ProjectMCPSetup::ProjectMCPSetup(const OnboardingLiveInstallerEngine &engine,
                                 const HelperDeployment &deployment, EnableCursor enableCursor)
    : m_engine(engine)
    , m_deployment(deployment)
    , m_enableCursor(std::move(enableCursor))
{ }

ProjectMCPSetup::EnableCursor ProjectMCPSetup::cursorEnabler(CLIInvoke &invoke)
{
    return [invoke = &invoke, alive = invoke.liveness()] {
        if (*alive)
            enableCursorMCPServer(*invoke);
    };
}

QCoro::Task<> ProjectMCPSetup::enableCursorMCPServer(CLIInvoke &invoke,
                                                     std::chrono::milliseconds deadline)
{
    // The login shell's PATH finds the CLI; the invoker ends it at the deadline, or when the
    // invoker goes at quit.
    QCoro::Task<CLIInvoke::CaptureResult> run
        = invoke.captureStatus(QStringLiteral("cursor-agent mcp enable tallowin"), deadline);
    co_await std::move(run);
}

QCoro::Task<> ProjectMCPSetup::configure(QString workspaceId, QString folder, QList<ClientID> tools,
                                         std::optional<QString> agentId,
                                         std::optional<QString> scopeId,
                                         std::optional<QString> scopeFile)
{
    if (workspaceId.isEmpty() || tools.isEmpty())
        co_return;
    // Nothing of this object is touched after the first wait: the context may go first.
    const OnboardingLiveInstallerEngine engine = m_engine;
    // Cursor's approval is asked for once per run, when Cursor is set up.
    const bool askCursor = !m_cursorApprovalDone && tools.contains(ClientID::Cursor);
    const EnableCursor enableCursor = m_enableCursor;
    if (askCursor)
        m_cursorApprovalDone = true;
    // Redeployed first, whatever comes of it, so the entries name the helper that runs now.
    const HelperDeployment deployment = m_deployment;
    std::function<QString()> deploy = [deployment] {
        deployment.deployHelper();
        return deployment.currentHelperURL();
    };
    const QString helperPath = co_await runInBackground<QString>(std::move(deploy));

    const InstallPlanContext context {
        QUrl::fromLocalFile(folder), workspaceId, helperPath, agentId, scopeId, scopeFile};
    // Claude Desktop has no project-level configuration.
    for (const ClientID client : {ClientID::Claude, ClientID::Cursor, ClientID::Codex}) {
        if (!tools.contains(client))
            continue;
        const auto installer = engine.installers.find(client);
        if (installer == engine.installers.end())
            continue;
        std::function<InstallerResult<ConfigPlan>()> plan
            = [tool = installer->second, context] { return tool->plan(context); };
        const InstallerResult<ConfigPlan> planned
            = co_await runInBackground<InstallerResult<ConfigPlan>>(std::move(plan));
        if (!planned || !planned->hasEffectiveChanges())
            continue;
        // A failed write is left for the next launch to try again.
        QCoro::Task<std::optional<InstallerFailure>> apply
            = engine.applyFileChangesInBackground(planned->changes);
        co_await std::move(apply);
    }
    if (askCursor)
        enableCursor();
}
