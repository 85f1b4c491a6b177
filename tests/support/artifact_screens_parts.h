#pragma once

#include "diagnostics/debug_mirror/stall_context.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "recording_claims.h"
#include "teams/persona_reading.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/artifact_screen_services.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/hosting/hosted_publish_file_buttons.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/skeletons.h"
#include "ui/web/mermaid_shell_page.h"
#include "ui/web/web_sandbox.h"

#include <QAction>
#include <QList>

namespace TestSupport {

// The publish control as the file page builds it: what each was built with.
struct RecordingPublishButtons final : HostedPublishFileButtons
{
    QWidget *makeButton(const HostedPublishFileInputs &inputs, QWidget *parent) override
    {
        built.append(inputs);
        return HostedPublishFileButtons::makeButton(inputs, parent);
    }
    QList<HostedPublishFileInputs> built;
};

// The stall context as screens mark it.
struct RecordingStallContext final : StallContext
{
    void setSurface(const QString &surface) override { surfaces.append(surface); }
    QStringList surfaces;
};

// The bug-report item as rows offer it: one action per subject, kept.
struct RecordingReportMenu final : ReportBugMenu
{
    QAction *makeItem(const BugReportSubject &subject, std::optional<BugClaimKind> claimKind,
                      QObject *parent) override
    {
        subjects.append(subject);
        kinds.append(claimKind);
        return new QAction(QStringLiteral("Report this as a bug"), parent);
    }
    QList<BugReportSubject> subjects;
    QList<std::optional<BugClaimKind>> kinds;
};

// What the file screens read, made of real parts and recording doubles on one manual clock. The
// web sandbox starts only in a test program of the web kind.
struct ArtifactScreensParts
{
    explicit ArtifactScreensParts(
        ManualClock &clock, Hook<bool()> prefersDark = [] { return false; })
        : clock(clock)
        , sandbox(std::move(prefersDark))
    { }

    ManualClock &clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    PersonaReading recipes;
    RecordingClaims claims;
    RecordingReportMenu reports;
    ShimmerClock shimmer {clock};
    WebSandbox sandbox;
    MermaidRenderer mermaid {std::make_unique<MermaidShellPage>(sandbox, clock)};
    RecordingPublishButtons publish;
    RecordingStallContext stall;
    const ArtifactScreenServices services {roster,  recipes, claims,  reports, clock, clock,
                                           shimmer, mermaid, sandbox, publish, stall};

    // A file page over these parts in `parent`, with no file to open or save.
    ArtifactFilePage *filePage(QWidget *parent) const
    {
        return new ArtifactFilePage(
            ArtifactFileInputs {
                []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                [](const QString &) {}},
            services, ArtifactFilePage::Files {}, parent);
    }
};

} // namespace TestSupport
