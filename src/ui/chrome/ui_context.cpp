#include "ui_context.h"

#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/launch_utilities.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "teams/team_services.h"
#include "ui/journal/journal_html_thumbnailer.h"
#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/teams/add_agent/add_agent_purpose_step.h"
#include "ui/teams/add_agent/add_agent_wizard.h"

#include <QAction>
#include <QApplication>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

UIContext::UIContext(QApplication &app, AppContext &context, HelpWindowOpening &helpWindows,
                     Required<void()> activate)
    : m_kit(app, context.defaults(), context.clock(), context.sleeper())
    , m_recipes(context.teams().recipes)
    , m_help(context.diagnostics().helpCorpus, helpWindows)
    , m_reports(context.diagnostics().bugReports, context.notificationHub(), std::move(activate))
    , m_webSandbox([theme = &m_kit.theme()] { return theme->scheme() == ColorScheme::Dark; })
    , m_htmlThumbnails(std::make_unique<JournalHTMLThumbnailer>(m_webSandbox, context.sleeper()))
    , m_mermaid(std::make_unique<MermaidRenderer>(m_webSandbox.makeMermaidPage(context.sleeper())))
    , m_journalPreviews(JournalPreviewStore::standardCacheDirectory(), *m_htmlThumbnails,
                        *m_mermaid, context.sleeper())
    , m_firstRunOverlays(std::make_unique<FirstRunOverlays>(context.clock()))
    , m_stepsColumns(context.clock())
    , m_roomSetupSheets(RoomIntegrationSheets(
          context.signIn().api, [&context] { return context.selectedWorkspaceId(); }, m_help,
          context.clock(), context.coordination().taskEvents))
    , m_defectFilingSheets(context.diagnostics().defectPublisher)
    , m_roomRecentFiles(context.signIn().api, context.defaults(), m_journalPreviews,
                        context.teams().recipes, context.diagnostics().bugReports, context.clock())
    , m_addAgentPurposeStep(AddAgentWizard::plainPurposeStep())
    , m_startupMarks(secondsSinceProcessStart)
{
    m_addAgentPurposeStep = suggestingPurposeStep([&context] {
        return PersonaSuggestService::Around {
            context.terminals().cliReadiness,
            context.teams().catalog,
            context.teams().recipes,
            context.terminals().cliInvoke,
            context.coordination().telemetry,
            [&context](QString model, QList<InferenceChatMessage> messages) {
                return context.agentControl().localModel.reply(
                    std::move(model), std::move(messages), std::nullopt, {});
            },
            AgentControlServices::defaultLocalModel(context.defaults())};
    });
}

void UIContext::attachWindow(QWidget *window)
{
    m_kit.attachWindow(window, m_help, &m_recipes);
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    for (const QPointer<QAction> &action : std::as_const(m_shared)) {
        if (action)
            window->addAction(action);
    }
}

void UIContext::shareWithWindows(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        m_shared.append(action);
        for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
            if (window)
                window->addAction(action);
        }
    }
}
