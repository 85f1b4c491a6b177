#pragma once

class BugReportRecording;
class HostedPublishFileButtons;
class MermaidRenderer;
class PersonaReading;
class ReportBugMenu;
class ShimmerClock;
class StallContext;
class WebSurfaces;
class WorkspaceRosterStore;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// What the file screens read beside the files: the roster and the persona store (authors,
// avatars), where guessed authors are claimed, the bug-report item, time, the skeletons' clock,
// the Mermaid page and the web sandbox, the publish control and the stall watchdog's context.
// The composition root makes one for the run.
struct ArtifactScreenServices
{
    const WorkspaceRosterStore &roster;
    const PersonaReading &recipes;
    BugReportRecording &claims;
    ReportBugMenu &reports;
    const TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
    ShimmerClock &shimmer;
    MermaidRenderer &mermaid;
    WebSurfaces &sandbox;
    HostedPublishFileButtons &publish;
    StallContext &stall;
};
