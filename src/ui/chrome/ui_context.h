#pragma once

#include <functional>
#include <memory>

#include "foundation/hook.h"
#include "ui/agents/motion_cue_panel.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/chrome/graph_root.h"
#include "ui/diagnostics/defect_card_styles.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/journal/ports/first_run_overlay_state.h"
#include "ui/journal/ports/journal_html_thumbnailing.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/clips.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/help_link.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/kit/window_placement.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/rooms/ports/defect_filing_sheets.h"
#include "ui/rooms/setup/room_recent_files_footers.h"
#include "ui/rooms/setup/room_setup_views.h"
#include "ui/settings/settings_panes.h"
#include "ui/teams/add_agent/add_agent_wizard_model.h"
#include "ui/teams/recipe_editor_sheet.h"
#include "ui/teams/room_steps_column.h"
#include "ui/web/web_sandbox.h"

#include <memory>

class AppContext;
class HelpWindowOpening;
class UserDefaults;
class QApplication;
class QWidget;
class PersonaReading;
class ReportBugMenuItem;

// The windowing half of the composition root: the kit's shared instances, made once over the
// application-wide services (they need Widgets, which the services' library never links), and
// the hosts each top-level window is given. Outlives every window it attached.
class UIContext final
{
public:
    // Help links open their windows through `helpWindows`; "Report this as a bug" brings the
    // application to the front through `activate`.
    UIContext(QApplication &app, AppContext &context, HelpWindowOpening &helpWindows,
              Required<void()> activate);
    // Over services made by hand, for a program without the application's (the kit gallery):
    // no help links.
    UIContext(QApplication &app, UserDefaults &defaults, const TallowinKit::Clock &clock,
              TallowinKit::Sleeper &sleeper);

    Theme &theme() { return m_theme; }
    TWDialogCenter &dialogs() { return m_dialogs; }
    HelpLinks &helpLinks() { return *m_help; }
    // The persona store agents' avatar pictures bind through; none over services made by hand.
    const PersonaReading *recipes() const { return m_recipes; }
    AttentionCueLedger &cueLedger() { return m_cueLedger; }
    AttentionCueState &cueState() { return m_cueState; }
    TWGIFCache &gifs() { return m_gifs; }
    TWVideoCache &videos() { return m_videos; }
    ShimmerClock &shimmer() { return m_shimmer; }
    // The motion cues on show and the floating panel they play in (installed by the dashboard).
    TWMotionCueCenter &motionCues() { return m_motionCues; }
    TWMotionCuePanel &motionCuePanel() { return m_motionCuePanel; }
    // View state the windows share: the object the graph view is centred on.
    GraphRoot &graphRoot() { return m_graphRoot; }
    // The one web engine profile, in which every page agents wrote is shown.
    WebSandbox &webSandbox() { return m_webSandbox; }
    // The offscreen renderers screens borrow: the journal's HTML snapshots (in the web sandbox)
    // and the Mermaid and SVG page (in the web sandbox too).
    JournalHTMLThumbnailing &htmlThumbnails() { return *m_htmlThumbnails; }
    MermaidRenderer &mermaid() { return *m_mermaid; }
    // The journal's thumbnails, held for the run and cached in the cache folder.
    JournalPreviewStore &journalPreviews() { return m_journalPreviews; }
    // The "Report this as a bug" item every row menu offers; none over services made by hand.
    ReportBugMenu &reportBugMenu() { return *m_reports; }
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
    RoomSetupSheets &roomSetupSheets() { return *m_roomSetupSheets; }
    // The sheet that files a defect against a board card (none over services made by hand).
    DefectFilingSheets &defectFilingSheets() { return *m_defectFilingSheets; }
    // How board cards name and colour their defects.
    CardDefectStyles &defectCardStyles() { return *m_defectCardStyles; }
    // The footer of files under a room's board (none over services made by hand).
    RoomRecentFilesFooters &roomRecentFiles() { return *m_roomRecentFiles; }
    // The add-agent wizard's purpose step: with the setup suggestion over the program's stores
    // (the plain step over services made by hand).
    AddAgentPurposeStep &addAgentPurposeStep() { return m_addAgentPurposeStep; }

    // The theme follows the desktop's colour scheme and motion setting from now on.
    void followDesktop();
    // Gives a top-level window its own id, its dialog host and its attention-cue host. Every
    // window, attached or not, opens inside its screen's available area (`WindowPlacement`).
    void attachWindow(QWidget *window);

private:
    TallowinKit::Sleeper &m_sleeper;
    WindowPlacement m_placement;
    const PersonaReading *m_recipes = nullptr;
    Theme m_theme;
    TWDialogCenter m_dialogs;
    std::unique_ptr<HelpLinks> m_help = std::make_unique<NoHelpLinks>();
    std::unique_ptr<ReportBugMenu> m_reports = std::make_unique<ReportBugMenu>();
    AttentionCueLedger m_cueLedger;
    AttentionCueState m_cueState;
    TWGIFCache m_gifs;
    TWVideoCache m_videos;
    ShimmerClock m_shimmer;
    TWMotionCueCenter m_motionCues;
    TWMotionCuePanel m_motionCuePanel;
    GraphRoot m_graphRoot;
    SettingsPaneHooks m_settingsPanes;
    WebSandbox m_webSandbox;
    std::unique_ptr<JournalHTMLThumbnailing> m_htmlThumbnails;
    std::unique_ptr<MermaidRenderer> m_mermaid;
    JournalPreviewStore m_journalPreviews;
    std::unique_ptr<FirstRunOverlays> m_firstRunOverlays;
    RecipeEditorSheets m_recipeEditors;
    RoomStepsColumns m_stepsColumns;
    std::unique_ptr<RoomSetupSheets> m_roomSetupSheets = std::make_unique<RoomSetupViews>();
    std::unique_ptr<DefectFilingSheets> m_defectFilingSheets
        = std::make_unique<DefectFilingSheets>();
    std::unique_ptr<CardDefectStyles> m_defectCardStyles = std::make_unique<DefectCardStyles>();
    std::unique_ptr<RoomRecentFilesFooters> m_roomRecentFiles
        = std::make_unique<RoomRecentFilesFooters>();
    AddAgentPurposeStep m_addAgentPurposeStep;
    qint64 m_nextWindowId = 1;
};
