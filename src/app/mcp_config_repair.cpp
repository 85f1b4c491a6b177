/*
 * Walks the tools in a fixed order, one at a time: verify the tool's config, plan the changes,
 * filter them in a development build, then write them. Slow steps run in the background and are
 * awaited, so the object may be gone after any wait; the coroutines work on local copies and check
 * a guarded pointer before they touch a member again. Reasons for leaving a tool alone collect in
 * the skips, which are announced when they change. The first suitable tool found on the way is
 * then used to probe the permission hook.
 */
#include "mcp_config_repair.h"

#include "agents/terminal/session_environment.h"
#include "installers/agent_gate_probe.h"
#include "installers/background_work.h"
#include "installers/client_discovery.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <array>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// A fixed order, so the lines and the skips read the same at every run.
constexpr std::array<ClientID, 4> repairOrder {ClientID::Claude, ClientID::ClaudeDesktop,
                                               ClientID::Cursor, ClientID::Codex};

// A directory can carry the execute permission as well, so being a regular file is checked too; a
// link to an executable file passes.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

MCPConfigRepair::MCPConfigRepair(Services services)
    : m_services(std::move(services))
{ }

// Drops a change only when the old text names the installed helper and the new text no longer
// does. A change without an old text is kept, and so is one that still names that path afterwards,
// such as an edit elsewhere in the same file.
QList<ConfigChange> MCPConfigRepair::keptInDevBuild(const QList<ConfigChange> &changes,
                                                    const QString &installedHelper)
{
    // JSON may write a slash as "\/", so "/opt/tw/helper" can stand in a file as
    // "\/opt\/tw\/helper"; both spellings are looked for.
    QString escaped = installedHelper;
    escaped.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    const auto names = [&](const QString &text) {
        return text.contains(installedHelper) || text.contains(escaped);
    };
    QList<ConfigChange> kept;
    for (const ConfigChange &change : changes) {
        if (change.before && names(*change.before) && !names(change.after))
            continue;
        kept.append(change);
    }
    return kept;
}

// Replaces the whole map and signals only a real difference, so clearing skips that are already
// empty stays silent.
void MCPConfigRepair::setSkips(std::map<ClientID, QString> skips)
{
    if (skips == m_skips)
        return;
    m_skips = std::move(skips);
    Q_EMIT repairSkipsChanged();
}

void MCPConfigRepair::addSkip(ClientID client, const QString &text)
{
    // Works on a copy: changing the member directly would make the comparison in setSkips find no
    // difference, and no signal would go out. A second text for the same tool replaces the first.
    std::map<ClientID, QString> skips = m_skips;
    skips[client] = text;
    setSkips(std::move(skips));
}

QCoro::Task<> MCPConfigRepair::repair(QString workspaceId)
{
    // Becomes null when this object is destroyed during a wait. Each wait below is followed by a
    // check of it before the object is used again.
    QPointer<MCPConfigRepair> self = this;
    // Copies: the context may go while a tool is checked off the main thread.
    const OnboardingLiveInstallerEngine engine = m_services.engine;
    const HelperDeployment deployment = m_services.deployment;
    const std::function<void(const QString &)> log = m_services.log;
    const bool devBuild = deployment.locations().isDevBuild();
    const std::optional<QString> installed = deployment.locations().installedAppHelperPath();
    const QString home = QDir::homePath();
    const QString workspaces = workspacesFolderPath();
    setSkips({});

    // The closure owns its copy of the deployment, since it runs off the main thread and may
    // outlast this object.
    std::function<QString()> current = [deployment] { return deployment.currentHelperURL(); };
    const QString helperPath = co_await runInBackground<QString>(std::move(current));
    if (!self)
        co_return;
    const InstallPlanContext context {projectRootURL(), workspaceId,  helperPath,
                                      std::nullopt,     std::nullopt, std::nullopt};
    // The first configured tool whose agents ask through the permission hook.
    std::optional<ClientID> hookClient;

    // Every tool is finished, its write included, before the next is verified, so two tools'
    // changes are never written at once by the same run.
    for (const ClientID client : repairOrder) {
        const auto found = engine.installers.find(client);
        if (found == engine.installers.end())
            continue;
        const std::shared_ptr<const ClientInstaller> installer = found->second;
        const QString name = clientIDText(client);
        std::function<ClientInstallStatus()> verify
            = [installer, context] { return installer->verify(context); };
        const ClientInstallStatus status
            = co_await runInBackground<ClientInstallStatus>(std::move(verify));
        if (!self)
            co_return;
        const QString skipped = QStringLiteral("MCP repair skipped for ") + name;
        switch (status.kind) {
        // A tool that is not set up is passed over without a skip or a log line, as there is
        // nothing to repair.
        case ClientInstallStatus::Kind::NotInstalled:
            continue;
        case ClientInstallStatus::Kind::InvalidConfig:
            self->addSkip(client,
                          QStringLiteral("config is not valid JSON (%1)").arg(status.detail));
            log(skipped + QStringLiteral(": invalidConfig ") + status.detail);
            continue;
        case ClientInstallStatus::Kind::PermissionDenied:
            self->addSkip(
                client, QStringLiteral("no permission to read its config (%1)").arg(status.detail));
            log(skipped + QStringLiteral(": permissionDenied ") + status.detail);
            continue;
        case ClientInstallStatus::Kind::HelperUnavailable:
            self->addSkip(client,
                          QStringLiteral("the MCP helper is not executable at ") + helperPath);
            log(skipped + QStringLiteral(": helperUnavailable"));
            continue;
        // Both states go on to planning: the plan, not the status, decides whether anything has to
        // be written.
        case ClientInstallStatus::Kind::Drifted:
        case ClientInstallStatus::Kind::Configured:
            break;
        }
        // Noted before planning, so a tool that needs no change, or whose changes are refused
        // below, can still have its hook checked. With claude not installed and both
        // claude-desktop and cursor configured, cursor is chosen.
        if (!hookClient && client != ClientID::ClaudeDesktop)
            hookClient = client;

        std::function<InstallerResult<ConfigPlan>()> plan
            = [installer, context] { return installer->plan(context); };
        const InstallerResult<ConfigPlan> planned
            = co_await runInBackground<InstallerResult<ConfigPlan>>(std::move(plan));
        if (!self)
            co_return;
        // A plan that cannot be made, or changes nothing, leaves the tool as it is.
        if (!planned || !planned->hasEffectiveChanges())
            continue;
        QList<ConfigChange> changes = planned->changes;
        // A development build passes two gates: first the changes that would replace the installed
        // helper's path are taken out, then the rest is refused if hasEffectiveChange finds one
        // for the home and workspaces folders. Either gate can end the tool's turn with a skip.
        if (devBuild) {
            if (installed) {
                const QList<ConfigChange> kept = keptInDevBuild(changes, *installed);
                // Logged only when something was taken out: three changes of which one would
                // replace the path read as "kept 2/3 changes".
                if (kept.size() != changes.size())
                    log(QStringLiteral("MCP repair for %1: dev build kept %2/%3 changes — refused "
                                       "to overwrite the installed-app helper path (avoids "
                                       "Codex hooks-review churn)")
                            .arg(name)
                            .arg(kept.size())
                            .arg(changes.size()));
                changes = kept;
            }
            // The filter may have left nothing worth writing; the skip then tells why the tool
            // still points at the installed helper.
            if (!ConfigPlan {client, changes}.hasEffectiveChanges()) {
                self->addSkip(client,
                              QStringLiteral("dev build — kept the installed app's helper path in "
                                             "the managed config (Repair to override)"));
                continue;
            }
            if (hasEffectiveChange(changes, home, workspaces)) {
                self->addSkip(client,
                              QStringLiteral("dev build — silent rewrite of a user-global "
                                             "config refused; use Repair to override"));
                log(QStringLiteral("MCP repair SKIPPED for %1: dev build at %2 must not stamp "
                                   "user-global configs")
                        .arg(name, deployment.locations().programFolder));
                continue;
            }
        }
        // A failed write says nothing: the next bootstrap tries again.
        QCoro::Task<std::optional<InstallerFailure>> apply
            = engine.applyFileChangesInBackground(changes);
        // The changes belong to this frame and stay alive until the write has ended.
        const std::optional<InstallerFailure> failure = co_await std::move(apply);
        if (!self)
            co_return;
        if (!failure)
            log(QStringLiteral("MCP config repaired for ") + name);
    }
    // The optional is dereferenced below, so a run without a suitable tool has to end here. With a
    // blank workspace it ends without a log line.
    if (!hookClient) {
        // Nothing would run the hook, and no agent of a tool that is not connected waits on it.
        if (!workspaceId.trimmed().isEmpty())
            log(QStringLiteral("gate verify skipped: no coding tool is connected to this "
                               "workspace yet"));
        co_return;
    }
    QCoro::Task<> gate = self->verifyPermissionGate(workspaceId, *hookClient);
    co_await std::move(gate);
}

// Reports through the log alone: a missing helper, a hook that answered and one that failed each
// get a line, and the caller receives no result. The helper's path is looked up again here, so the
// check can also be called without a repair before it.
QCoro::Task<> MCPConfigRepair::verifyPermissionGate(QString workspaceId, ClientID client)
{
    // Recorded before the probe runs: a failed check is not retried in this run.
    if (!m_services.gateProbe.shouldProbe(workspaceId, false))
        co_return;
    QPointer<MCPConfigRepair> self = this;
    const HelperDeployment deployment = m_services.deployment;
    const std::function<void(const QString &)> log = m_services.log;
    std::function<QString()> current = [deployment] { return deployment.currentHelperURL(); };
    const QString helperPath = co_await runInBackground<QString>(std::move(current));
    if (!self)
        co_return;
    // Checked first so that a missing helper gets its own line and is not reported as a hook that
    // failed.
    if (!isExecutableFile(helperPath)) {
        log(QStringLiteral("gate verify: helper missing at ") + helperPath);
        co_return;
    }
    // The approval mode is asked for through a member, so this must come after the check that the
    // object is still there.
    const QMap<QString, QString> environment = AgentSessionScope::environment(
        m_services.approvalMode(), std::nullopt, std::nullopt, deployment.keychainGroup());
    QCoro::Task<AgentGateProbe::Outcome> probe
        = AgentGateProbe::run(helperPath, workspaceId.trimmed(), clientIDText(client), environment);
    // Only locals are used after this wait, so no further check of the object is needed.
    const AgentGateProbe::Outcome outcome = co_await std::move(probe);
    if (outcome.ok)
        log(QStringLiteral("gate verify: permission hook answered — the gate is live"));
    else
        log(QStringLiteral("gate verify FAILED (%1) for %2 — its agents will stall on tool calls "
                           "with no approval card. The hook could not resolve a credential or "
                           "could not run.")
                .arg(outcome.reason, clientIDText(client)));
}
