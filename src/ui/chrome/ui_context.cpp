/*
 * Wires the shared UI instances together and keeps windows and shared actions matched, whichever
 * arrives first. Members are built in the order the class declares them, and several borrow
 * earlier ones: the web sandbox reads the kit's theme, the thumbnailer and Mermaid page use the
 * sandbox, and the journal previews use both. Moving a declaration can therefore hand out a
 * reference to something not yet built.
 */
#include "ui_context.h"

#include "app/launch_utilities.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "ui/journal/journal_html_thumbnailer.h"
#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/teams/add_agent/add_agent_purpose_step.h"
#include "ui/teams/add_agent/add_agent_wizard.h"

#include <QAction>
#include <QApplication>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

UIContext::UIContext(QApplication &app, Services services, HelpWindowOpening &helpWindows,
                     Required<void()> activate)
    : m_kit(app, services.defaults, services.clock, services.sleeper)
    , m_recipes(services.recipes)
    , m_help(services.helpCorpus, helpWindows)
    , m_reports(services.bugReports, services.notifications, std::move(activate))
    , m_webSandbox([theme = &m_kit.theme()] { return theme->scheme() == ColorScheme::Dark; })
    , m_htmlThumbnails(std::make_unique<JournalHTMLThumbnailer>(m_webSandbox, services.sleeper))
    , m_mermaid(std::make_unique<MermaidRenderer>(m_webSandbox.makeMermaidPage(services.sleeper)))
    , m_journalPreviews(JournalPreviewStore::standardCacheDirectory(), *m_htmlThumbnails,
                        *m_mermaid, services.sleeper)
    , m_firstRunOverlays(std::make_unique<FirstRunOverlays>(services.clock))
    , m_stepsColumns(services.clock)
    , m_roomSetupSheets(RoomIntegrationSheets(services.api, std::move(services.selectedWorkspaceId),
                                              m_help, services.clock, services.taskEvents))
    , m_defectFilingSheets(services.defectPublisher)
    , m_roomRecentFiles(services.api, services.defaults, m_journalPreviews, services.recipes,
                        services.bugReports, services.clock)
    , m_addAgentPurposeStep(AddAgentWizard::plainPurposeStep())
    , m_startupMarks(secondsSinceProcessStart)
{
    // Replaces the plain step set in the initializer list with the suggesting one.
    m_addAgentPurposeStep = suggestingPurposeStep(std::move(services.purposeSuggestion));
}

void UIContext::attachWindow(QWidget *window)
{
    m_kit.attachWindow(window, m_help, &m_recipes);
    // Windows destroyed since the last call have become null pointers; dropping them keeps the
    // list from growing.
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    for (const QPointer<QAction> &action : std::as_const(m_shared)) {
        if (action)
            window->addAction(action);
    }
}

void UIContext::shareWithWindows(const QList<QAction *> &actions)
{
    // Each action is remembered for windows still to come and added to those already attached.
    // With two windows open, a new action reaches both now and a third on its `attachWindow()`.
    for (QAction *action : actions) {
        m_shared.append(action);
        for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
            if (window)
                window->addAction(action);
        }
    }
}
