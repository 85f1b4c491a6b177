/*
 * Gives a feed or a single message row what it needs to run inside a test. One struct owns the
 * registries, stores and caches and passes them on as two service bundles, one for message rows
 * and one for typing rows. Time comes from a single manual clock, so a delay measured on it passes
 * when the test advances it. Links, files, claims and report subjects end up in lists that the
 * test reads afterwards. A test builds the world first, then a view over it, then fills the view
 * with messages made by the helper at the end.
 */
#pragma once

#include "counting_cache_counters.h"
#include "manual_clock.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/object_links.h"
#include "discussion/object_naming_store.h"
#include "discussion/reply_arc_registry.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "room_and_team_doubles.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/message_row.h"
#include "ui/discussion/typing_row.h"
#include "ui/hosting/hosted_cards.h"
#include "ui/kit/help_link.h"
#include "ui/kit/report_bug_menu.h"

#include <QAction>
#include <QList>
#include <QUrl>

// The shared instances a feed reads, each real, over a manual clock; links and files the rows
// would hand to the system are recorded instead.
namespace feed_test_support {

class RecordingClaims final : public BugReportRecording
{
public:
    // Repeats are kept, in order of arrival, so a test can count how often the same claim was
    // filed.
    void recordClaim(const BugClaim &claim) override { claims.append(claim); }
    QList<BugClaim> claims;
};

// The report item, as the bug-report screens will give it; the subjects it was made for.
class RecordingReportMenu final : public ReportBugMenu
{
public:
    QAction *makeItem(const BugReportSubject &subject, std::optional<BugClaimKind>,
                      QObject *parent) override
    {
        // The claim kind is ignored, and `parent` owns the new action through Qt's object tree.
        subjects.append(subject);
        return new QAction(QStringLiteral("Report this as a bug"), parent);
    }
    QList<BugReportSubject> subjects;
};

// C++ initialises members in the order they are declared and destroys them in reverse, so a member
// must stand below everything it is built from. That is why `clock` is first and the two service
// bundles come after what they take. The link lambdas hold `this`, so a world must stay at its
// address while rows may call them.
struct FeedWorld
{
    TestSupport::ManualClock clock;
    CountingCacheCounters counters;
    ReplyArcRegistry arcs {clock};
    MessageDeliveryRegistry deliveries {arcs, clock};
    ObjectNamingStore namings {clock};
    MarkdownContentCache markdown {counters};
    DiscussionObjectLinks::LinkCaches links {counters};
    RecordingClaims claims;
    AgentWorkingRegistry working {claims, clock};
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;
    QList<QUrl> programLinks;
    QList<QUrl> browserLinks;
    QStringList openedFiles;
    RecordingReportMenu reports;
    HostedCards hostedCards;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    FakePersonaReading recipes;
    MessageRowServices rows {deliveries,
                             namings,
                             markdown,
                             links,
                             claims,
                             clock,
                             clock,
                             reports,
                             hostedCards,
                             roster,
                             recipes,
                             [this](const QUrl &url) { programLinks.append(url); },
                             [this](const QUrl &url) { browserLinks.append(url); },
                             [this](const QString &path) { openedFiles.append(path); },
                             [](const RecoveryAffordance &) -> QWidget * { return nullptr; }};
    NoHelpLinks help;
    TypingRowServices typing {working, activity, horizons, namings, clock, help, reports};
};

// A feed over a world of its own, shown at `width` by 300.
struct ShownFeed
{
    explicit ShownFeed(int width)
    {
        feed.resize(width, 300);
        feed.show();
    }

    FeedWorld world;
    // Declared after `world`, so the feed goes first while its services still exist.
    DiscussionFeedView feed {world.rows, world.typing, world.clock};
};

inline DiscussionMessage message(const QString &id, qint64 seq, DiscussionRole role,
                                 const QString &name, std::optional<QString> body)
{
    DiscussionMessage m;
    m.id = id;
    m.seq = seq;
    m.role = role;
    m.displayName = name;
    m.body = std::move(body);
    m.typeLabel = role == DiscussionRole::Human ? QStringLiteral("human message")
                                                : QStringLiteral("agent message");
    // An agent's id is its name in lower case: "Codex" gives "codex". Human and system messages
    // get none.
    m.agentID
        = role == DiscussionRole::Agent ? std::optional<QString>(name.toLower()) : std::nullopt;
    // The same instant for every message, so `seq` is what tells them apart in order. A test that
    // checks ages sets the clock relative to this midnight.
    m.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return m;
}

} // namespace feed_test_support
