#pragma once

#include "ui/kit/report_bug_menu.h"
#include "ui/rooms/ports/card_defect_styles.h"
#include "ui/rooms/ports/room_lane_rules_controls.h"
#include "ui/teams/room_steps_strips.h"

class AgentActivityRegistry;
class AgentHorizonRegistry;
class AgentWorkingRegistry;
class BugReportRecording;
class CardDispatchRegistry;
class CardWorkSummaryStore;
class HelpLinks;
class InterruptedWork;
class PersonaReading;
class ShimmerClock;
class TWDialogCenter;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// What a room's board reads and reports to: time, the cards' hand-offs and work summaries, the
// agents' live state, the held cards of an interrupted quit, the bug-report claims, the dialogs,
// help, the frame clock and the persona store; and the screens of later subsystems behind their
// ports (the bug-report item, the Steps column, the defect styles, the lane rules' control), each
// with a default that shows nothing of its own.
struct RoomBoardServices
{
    const TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
    CardDispatchRegistry &dispatches;
    CardWorkSummaryStore &summaries;
    AgentWorkingRegistry &working;
    AgentActivityRegistry &activity;
    AgentHorizonRegistry &horizons;
    const InterruptedWork &interrupted;
    BugReportRecording &claims;
    TWDialogCenter &dialogs;
    HelpLinks &help;
    ShimmerClock &frames;
    // The persona store agents' avatar pictures bind through.
    const PersonaReading &recipes;
    ReportBugMenu *reports = &ReportBugMenu::none();
    RoomStepsStrips *steps = &RoomStepsStrips::none();
    CardDefectStyles *defects = &CardDefectStyles::none();
    RoomLaneRulesControls *laneRules = &RoomLaneRulesControls::none();
};
