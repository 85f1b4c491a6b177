/*
 * Turns a settings section into the widget that shows it: a view built over the services, a pane
 * made by a hook, or a plain pane with one line of text. SettingsPaneHooks starts out with
 * defaults its owners replace, and buildPane calls a hook as it stands at that moment.
 * SettingsPanes keeps its own Services but only a reference to the hooks, so the hooks must
 * outlive it. Several views take their services as a positional list, whose order must match the
 * fields of the view's struct.
 */
#include "settings_panes.h"

#include "ai_providers_settings_view.h"
#include "app/agent_control_services.h"
#include "app/connection_health.h"
#include "app/credential_presence.h"
#include "data_settings_view.h"
#include "developer_settings_view.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/approvals/permission_approval_center.h"
#include "general_settings_view.h"
#include "integrations_settings_view.h"
#include "runtime_settings_view.h"
#include "settings_primitives.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/kit_text.h"
#include "ui/teams/recipe_library_view.h"

#include <QVBoxLayout>

namespace {

const QString notInThisBuild = QStringLiteral("This screen is not part of this build yet.");

// Without a workspace: "Select a workspace to manage its agents." and the like.
QWidget *noWorkspacePane(SettingsSection section, const QString &what, QWidget *parent)
{
    // The word lands in mid-sentence, so callers pass it in lower case: "archive" gives "Select a
    // workspace to manage its archive." No scope means no chip beside the title.
    return makeTextPane(
        section, std::nullopt,
        QStringLiteral("Select a workspace to manage its ") + what + QStringLiteral("."), parent);
}

} // namespace

QWidget *makeTextPane(SettingsSection section, std::optional<SettingsScope> scope,
                      const QString &text, QWidget *parent)
{
    // The last two values mean no privacy signal and a scrolling pane, whose stretch keeps the
    // text at the top.
    auto *pane
        = new SettingsPane({title(section), scope, subtitle(section), std::nullopt, true}, parent);
    auto *line = makeSettingsText(text, Tokens::typeBody, Tokens::inkSecondary, pane);
    line->setObjectName(QStringLiteral("settings.paneText"));
    // The line moves from the pane itself into its content column here, below the header.
    pane->addContent(line);
    return pane;
}

// These defaults all return a widget, so buildPane can place the result without checking for null.
SettingsPaneHooks::SettingsPaneHooks()
    : account([](QWidget *parent) {
        return makeTextPane(SettingsSection::Account, SettingsScope::Account, notInThisBuild,
                            parent);
    })
    , agents([](const QString &, QWidget *parent) {
        return makeTextPane(SettingsSection::Agents, std::nullopt, notInThisBuild, parent);
    })
    , profile([](QWidget *parent) {
        return makeTextPane(SettingsSection::Profile, SettingsScope::ThisMac, notInThisBuild,
                            parent);
    })
    , archive([](const QString &, QWidget *parent) {
        return makeTextPane(SettingsSection::Archive, SettingsScope::Workspace, notInThisBuild,
                            parent);
    })
    , reset([](QWidget *parent) {
        return makeTextPane(SettingsSection::Reset, SettingsScope::Workspace, notInThisBuild,
                            parent);
    })
    , hostingGroup([](QWidget *parent) {
        // Callers still get a widget to place. Hidden explicitly, it stays hidden when its parent
        // is shown and takes no room in a layout.
        auto *nothing = new QWidget(parent);
        nothing->hide();
        return nothing;
    })
    , hostedProjects([](QWidget *parent) {
        auto *nothing = new QWidget(parent);
        nothing->hide();
        return nothing;
    })
    , sourcesView([](QWidget *parent) {
        // A bare line of text rather than a pane, since the result is placed inside the
        // Integrations view, not shown as a screen of its own.
        return makeSettingsText(
            QStringLiteral("The list of connected AI tools is not part of this build yet."),
            Tokens::typeBody, Tokens::inkSecondary, parent);
    })
{ }

SettingsPanes::SettingsPanes(Services services, const SettingsPaneHooks &hooks)
    : m_services(std::move(services))
    , m_hooks(hooks)
{ }

QWidget *SettingsPanes::buildPane(SettingsSection section, QWidget *parent)
{
    // Fixed when this object was constructed; a later change of workspace does not reach it.
    const std::optional<QString> &workspace = m_services.workspaceId;
    // The case is chosen by what shownSection returns, while the text panes below take their title
    // from the section that was asked for.
    switch (shownSection(section)) {
    case SettingsSection::General:
        return new GeneralSettingsView(m_services.preferences, m_services.updater,
                                       m_services.versionText, m_services.hub,
                                       m_hooks.hostingGroup(parent), parent);
    case SettingsSection::Developer: {
        DiagnosticsServices &diagnostics = m_services.diagnostics;
        // The one debug mirror fills three consecutive fields of the view's services.
        return new DeveloperSettingsView(
            {m_services.preferences, diagnostics.debugMirror, diagnostics.debugMirror,
             diagnostics.debugMirror, diagnostics.localIntake, m_services.help, m_services.apiHost},
            parent);
    }
    case SettingsSection::Account: {
        QWidget *account = m_hooks.account(parent);
        // Hosted projects are added only when the hook returned a SettingsPane, as the default
        // does; another kind of widget is returned as it came, and its hook has to place them
        // itself.
        if (auto *pane = qobject_cast<SettingsPane *>(account))
            pane->addContent(m_hooks.hostedProjects(pane));
        return account;
    }
    case SettingsSection::Agents:
        // The id is dereferenced only on the branch where there is one, so the hook can rely on
        // getting a workspace.
        return workspace ? m_hooks.agents(*workspace, parent)
                         : noWorkspacePane(section, QStringLiteral("agents"), parent);
    case SettingsSection::Runtime:
        return new AgentRuntimeSettingsView({m_services.preferences, m_services.help,
                                             [] { PermissionApprovalCenter::removeLegacyFiles(); },
                                             m_services.roster, m_services.terminals,
                                             m_services.hub},
                                            parent);
    case SettingsSection::AiProviders: {
        AgentControlServices &control = m_services.agentControl;
        return new AIProvidersSettingsView(
            {m_services.preferences, control.providerKeys, control.providerFactory, control.models},
            parent);
    }
    case SettingsSection::Profile:
        return m_hooks.profile(parent);
    case SettingsSection::Recipes:
        return new RecipeLibraryView(m_services.steps, m_services.dialogs, m_services.help,
                                     m_services.recipeEditor, parent);
    case SettingsSection::Integrations:
        // The provisioning error is read once, while the view is being built.
        return new IntegrationsSettingsView(m_hooks.sourcesView(parent), m_services.credentials,
                                            workspace, m_hooks.credentialProvisionError(), parent);
    case SettingsSection::Data: {
        // Both callbacks run later, from the view. The clear looks up its hook when it runs, so
        // one filled after this point still counts; the sync time is read through a pointer into
        // this object, which must therefore outlive those calls. By contrast, health() is called
        // right here and gives the state at building time.
        const SettingsPaneHooks *hooks = &m_hooks;
        const Required<std::optional<QDateTime>()> *lastSyncedAt = &m_services.lastSyncedAt;
        return new DataSettingsView({m_services.workspaces, m_services.store,
                                     m_services.preferences, m_services.cacheLocation,
                                     m_services.health(),
                                     [lastSyncedAt] { return (*lastSyncedAt)(); }, m_services.clock,
                                     [hooks] { hooks->clearCache(); }},
                                    parent);
    }
    case SettingsSection::Archive:
        return workspace ? m_hooks.archive(*workspace, parent)
                         : noWorkspacePane(section, QStringLiteral("archive"), parent);
    case SettingsSection::Reset:
        // Unlike Archive, this is called with or without a workspace and receives no id, so the
        // hook itself must cope with there being none.
        return m_hooks.reset(parent);
    default:
        break;
    }
    // Reached by sections that have no case above.
    return makeTextPane(section, std::nullopt, notInThisBuild, parent);
}
