#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "foundation/hook.h"
#include "teams/suggest/persona_suggest_service.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/chrome/graph_root.h"
#include "ui/chrome/startup_marks.h"
#include "ui/chrome/window_kit.h"
#include "ui/diagnostics/defect_card_styles.h"
#include "ui/diagnostics/defect_filing_sheet.h"
#include "ui/diagnostics/report_bug_menu_item.h"
#include "ui/help/help_views.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/journal/ports/journal_html_thumbnailing.h"
#include "ui/kit/first_run_overlay_state.h"
#include "ui/kit/help_link.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/rooms/ports/defect_filing_sheets.h"
#include "ui/rooms/setup/room_recent_files_footer.h"
#include "ui/rooms/setup/room_recent_files_footers.h"
#include "ui/rooms/setup/room_setup_views.h"
#include "ui/settings/settings_panes.h"
#include "ui/teams/add_agent/add_agent_wizard_model.h"
#include "ui/teams/recipe_editor_sheet.h"
#include "ui/teams/room_steps_column.h"
#include "ui/web/web_engine_module.h"

#include <memory>

class APIClient;
class BugReportBuffer;
class DefectPublisher;
class HelpWindowOpening;
class PersonaReading;
class SharedHelpCorpus;
class ShellNotificationHub;
class TaskEventNotifier;
class UserDefaults;

// The windowing half of the composition root: the window kit and the shared instances screens
// ask for, made once over the application-wide services (they need Widgets, which the services'
// library never links), and the hosts each top-level window is given. The parts the program
// makes in place of the kit's plain ones (help links, the bug item, room setup's sheets and
// files, the defect sheet) are held as the program's own types, so none can be left plain.
// Outlives every window it attached.
class UIContext final
{
public:
    // The application-wide services the shared instances are made over.
    struct Services
    {
        UserDefaults &defaults;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // The persona store the windows' avatars and the room footers' authors read.
        const PersonaReading &recipes;
        const SharedHelpCorpus &helpCorpus;
        // The bug reports the menu item files and the footers claim.
        BugReportBuffer &bugReports;
        ShellNotificationHub &notifications;
        // Room setup's sheets and the recent files: the client, the selected workspace, and the
        // board's task events the sheets follow.
        APIClient &api;
        Required<std::optional<QString>()> selectedWorkspaceId;
        TaskEventNotifier &taskEvents;
        DefectPublisher &defectPublisher;
        // What the add-agent wizard's purpose suggestion runs on, read as it suggests.
        Required<PersonaSuggestService::Around()> purposeSuggestion;
    };

    // Help links open their windows through `helpWindows`; "Report this as a bug" brings the
    // application to the front through `activate`.
    UIContext(QApplication &app, Services services, HelpWindowOpening &helpWindows,
              Required<void()> activate);

    Theme &theme() { return m_kit.theme(); }
    TWDialogCenter &dialogs() { return m_kit.dialogs(); }
    HelpLinks &helpLinks() { return m_help; }
    AttentionCueLedger &cueLedger() { return m_kit.cueLedger(); }
    AttentionCueState &cueState() { return m_kit.cueState(); }
    TWGIFCache &gifs() { return m_kit.gifs(); }
    TWVideoCache &videos() { return m_kit.videos(); }
    ShimmerClock &shimmer() { return m_kit.shimmer(); }
    // The motion cues on show and the floating panel they play in (installed by the dashboard).
    TWMotionCueCenter &motionCues() { return m_kit.motionCues(); }
    TWMotionCuePanel &motionCuePanel() { return m_kit.motionCuePanel(); }
    // View state the windows share: the object the graph view is centred on.
    GraphRoot &graphRoot() { return m_graphRoot; }
    // The one web engine profile, in which every page agents wrote is shown, its module loaded
    // on first use.
    WebEngineModule &webSandbox() { return m_webSandbox; }
    // The offscreen renderers screens borrow: the journal's HTML snapshots (in the web sandbox)
    // and the Mermaid and SVG page (in the web sandbox too).
    JournalHTMLThumbnailing &htmlThumbnails() { return *m_htmlThumbnails; }
    MermaidRenderer &mermaid() { return *m_mermaid; }
    // The journal's thumbnails, held for the run and cached in the cache folder.
    JournalPreviewStore &journalPreviews() { return m_journalPreviews; }
    // The "Report this as a bug" item every row menu offers.
    ReportBugMenu &reportBugMenu() { return m_reports; }
    // The settings panes later areas make (their plain stand-ins until then).
    SettingsPaneHooks &settingsPanes() { return m_settingsPanes; }
    // The Steps editor sheets every composer, picker and library opens, and the Steps column
    // every room board shows.
    RecipeEditorSheetOpening &recipeEditors() { return m_recipeEditors; }
    RoomStepsStrips &stepsColumns() { return m_stepsColumns; }
    // Which first-run card shows, and the replay epoch that restarts the first-conversation
    // guide.
    FirstRunOverlays &firstRunOverlays() { return *m_firstRunOverlays; }
    // The room-setup sheets: the new-room wizard, the team picker, a room's webhooks and remote
    // agents.
    RoomSetupSheets &roomSetupSheets() { return m_roomSetupSheets; }
    // The sheet that files a defect against a board card.
    DefectFilingSheets &defectFilingSheets() { return m_defectFilingSheets; }
    // How board cards name and colour their defects.
    CardDefectStyles &defectCardStyles() { return *m_defectCardStyles; }
    // The footer of files under a room's board.
    RoomRecentFilesFooters &roomRecentFiles() { return m_roomRecentFiles; }
    // The add-agent wizard's purpose step, with the setup suggestion over the program's stores.
    AddAgentPurposeStep &addAgentPurposeStep() { return m_addAgentPurposeStep; }
    // When this start first drew its window and the workspace's content.
    StartupMarks &startupMarks() { return m_startupMarks; }

    // The theme follows the desktop's colour scheme and motion setting from now on.
    void followDesktop() { m_kit.followDesktop(); }
    // Gives a top-level window its own id, its dialog host (with the program's help links and
    // avatars), its attention-cue host and the actions every window answers. Every window,
    // attached or not, opens inside its screen's available area (`WindowPlacement`).
    void attachWindow(QWidget *window);
    // Actions every attached window answers, attached before or after: the menu bar's commands,
    // whose shortcuts then work in any window of the application, also while the main window,
    // the menu bar's own, is closed (a shortcut acts only while a widget it is added to shows).
    void shareWithWindows(const QList<QAction *> &actions);

private:
    WindowKit m_kit;
    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<QAction>> m_shared;
    const PersonaReading &m_recipes;
    CorpusHelpLinks m_help;
    ReportBugMenuItem m_reports;
    GraphRoot m_graphRoot;
    SettingsPaneHooks m_settingsPanes;
    WebEngineModule m_webSandbox;
    std::unique_ptr<JournalHTMLThumbnailing> m_htmlThumbnails;
    std::unique_ptr<MermaidRenderer> m_mermaid;
    JournalPreviewStore m_journalPreviews;
    std::unique_ptr<FirstRunOverlays> m_firstRunOverlays;
    RecipeEditorSheets m_recipeEditors;
    RoomStepsColumns m_stepsColumns;
    RoomSetupViews m_roomSetupSheets;
    ProgramDefectFilingSheets m_defectFilingSheets;
    std::unique_ptr<CardDefectStyles> m_defectCardStyles = std::make_unique<DefectCardStyles>();
    RoomRecentFilesViews m_roomRecentFiles;
    AddAgentPurposeStep m_addAgentPurposeStep;
    StartupMarks m_startupMarks;
};
