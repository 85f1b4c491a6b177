// When a start first draws each part of the workspace: each part's mark counts once and logs its
// line; and in the running program against the stand-in, on the Lobby where the person left it,
// the rooms, the Lobby's messages and the dock's agents are each marked only once the read they
// show has come and they are on screen, not while their placeholders show.
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "board_objects.h"
#include "bootstrap_watch.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "fault_script.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/rooms_nav.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/room_rows.h"
#include "ui/chrome/startup_marks.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/transcript_skeleton.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <gtest/gtest.h>

#include <optional>

// The file's own namespace: test programs compile several files as one unit.
namespace startup_marks_test {

using namespace std::chrono_literals;
using Part = StartupMarks::Part;
using TestSupport::waitUntil;

namespace {

constexpr std::array<Part, StartupMarks::partCount> everyPart {Part::FirstWindow, Part::Rooms,
                                                               Part::Lobby, Part::Agents};

QString lineOf(Part part, const QString &seconds)
{
    return QStringLiteral("[startup] %1 %2 s after the process started")
        .arg(QLatin1String(StartupMarks::words(part)), seconds);
}

} // namespace

TEST(StartupMarks, EachPartLogsItsLineAtItsFirstMarkOnly)
{
    const TestSupport::LogLines log(QStringLiteral("[startup]"));
    double seconds = 0.25;
    StartupMarks marks([&seconds] { return std::optional<double>(seconds); });
    QStringList expected;
    for (const Part part : everyPart) {
        SCOPED_TRACE(StartupMarks::words(part));
        EXPECT_FALSE(marks.isDrawn(part));
        marks.drawn(part);
        EXPECT_TRUE(marks.isDrawn(part));
        expected << lineOf(part, QString::number(seconds, 'f', 3));
        seconds += 0.5;
        // A later mark of the same part (a second workspace, the same widget again) counts for
        // nothing.
        marks.drawn(part);
    }
    EXPECT_EQ(log.lines(), expected);
    const QSet<QString> words(expected.cbegin(), expected.cend());
    EXPECT_EQ(words.size(), qsizetype(StartupMarks::partCount)) << "each part has words of its own";
}

TEST(StartupMarks, WithoutTheProcessTimeAPartIsMarkedButNotLogged)
{
    const TestSupport::LogLines log(QStringLiteral("[startup]"));
    StartupMarks marks([] { return std::optional<double>(); });
    marks.drawn(Part::Rooms);
    EXPECT_TRUE(marks.isDrawn(Part::Rooms));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

namespace {

// A part of the workspace held back: the read it shows, and what is on screen while it waits
// and once it came.
struct HeldPart
{
    const char *name;
    Part part;
    // The read held, under the workspace's path, and a query item that picks it (empty: any).
    QString path;
    QString queryKey;
    QString queryValue;
};

void PrintTo(const HeldPart &row, std::ostream *out)
{
    *out << row.name;
}

const HeldPart heldParts[] {
    {"Rooms", Part::Rooms, "/work-packages", {}, {}},
    {"Lobby", Part::Lobby, "/events", "unscoped", "1"},
    {"Agents", Part::Agents, "/agents", {}, {}},
};

QJsonObject agentRow(const QString &id, const QString &name)
{
    return {{"id", "agt_" + id},
            {"agent_id", id},
            {"display_name", name},
            {"kind", "claude"},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

} // namespace

class StartupInTheProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.agents = {agentRow("ada", "Ada"), agentRow("milo", "Milo")},
                        .welcome = Welcome::PastWithTools}));
        LocalCloud::CloudState &state = cloud->state();
        state.area<LocalCloud::BoardObjects>().addWorkPackage(state, ws, "Landing page");
        said = state.area<LocalCloud::EventLog>()
                   .injectAsAgent(state, ws, "ada", "agent.message", "agent.message",
                                  {{"text", "The build is green."}})
                   .value("id")
                   .toString();
        // The person left the program on the Lobby.
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(DashboardShell::selectionKey, QStringLiteral("work"));
        stored.setValue(RoomsNav::selectionKey, QStringLiteral("lobby"));
        stored.sync();
    }

    StartupMarks &marks() { return app->ui().startupMarks(); }

    // The first shown widget of type T in the window, or null.
    template<typename T> T *shown() const
    {
        for (T *each : window()->findChildren<T *>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }

    // What the part shows while its read is held.
    bool placeholderShown(Part part) const
    {
        switch (part) {
        case Part::Rooms:
            return shown<RoomCardSkeleton>() != nullptr;
        case Part::Lobby:
            return shown<TranscriptSkeleton>() != nullptr;
        case Part::Agents: {
            const QWidget *pill = window()->findChild<QWidget *>("dock.loadingPill");
            return pill && pill->isVisible();
        }
        case Part::FirstWindow:
            break;
        }
        return false;
    }

    // The part's content on screen.
    bool contentShown(Part part) const
    {
        switch (part) {
        case Part::Rooms:
            return !placeholderShown(part) && app->context().rooms().nav.rooms().size() == 1;
        case Part::Lobby: {
            const DiscussionView *lobby = shown<DiscussionView>();
            return lobby && lobby->feedPane()->feed()->row(said)
                && lobby->feedPane()->feed()->row(said)->isVisible();
        }
        case Part::Agents:
            return !placeholderShown(part) && app->dashboardShell()->presenceDock().isVisible();
        case Part::FirstWindow:
            break;
        }
        return false;
    }

    bool allDrawn()
    {
        return std::all_of(everyPart.cbegin(), everyPart.cend(),
                           [this](Part part) { return marks().isDrawn(part); });
    }

    TestSupport::FakeCliFolder cli;
    QString said;
};

class StartupMarksInTheProgram
    : public StartupInTheProgram
    , public testing::WithParamInterface<HeldPart>
{
};

TEST_P(StartupMarksInTheProgram, APartIsMarkedOnlyOnceItsContentIsOnScreen)
{
    const HeldPart &row = GetParam();
    const TestSupport::LogLines log(QStringLiteral("[startup]"));
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    LocalCloud::Fault held
        = LocalCloud::Fault::held(gate).on("GET", "/api/workspaces/" + ws + row.path);
    if (!row.queryKey.isEmpty())
        held.withQuery(row.queryKey, row.queryValue);
    cloud->faults().add(held.times(50));
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitBootstrap = false}));

    // The other parts come while this one's read waits, and it shows its placeholder meanwhile.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Part part : everyPart) {
                if (part != row.part && !marks().isDrawn(part))
                    return false;
            }
            return true;
        },
        60s));
    TestSupport::processEventsFor(200ms);
    EXPECT_FALSE(marks().isDrawn(row.part));
    EXPECT_TRUE(placeholderShown(row.part));
    EXPECT_FALSE(contentShown(row.part));

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return marks().isDrawn(row.part); }, 60s));
    EXPECT_TRUE(contentShown(row.part));
    for (const Part part : everyPart) {
        SCOPED_TRACE(StartupMarks::words(part));
        const QString words = QStringLiteral("[startup] ") + StartupMarks::words(part) + ' ';
        EXPECT_EQ(log.lines().filter(words).size(), 1) << log.lines().join('\n').toStdString();
    }
}

// The rooms, the Lobby and the agents are read as the workspace is selected: none of them waits
// for the steps of the workspace's bootstrap (the roster waited for its socket step, after the
// client state, the helper and the workspace's objects).
TEST_F(StartupInTheProgram, TheWorkspacesContentIsReadBeforeItsBootstrapRuns)
{
    std::optional<QString> rosterAtFirstStep;
    bool stepped = false;
    std::optional<TestSupport::BootstrapWatch> watch;
    ASSERT_NO_FATAL_FAILURE(startProgram({
        .beforeDashboard =
            [&](TallowinApp &made) {
                AppContext *context = &made.context();
                watch.emplace(*context, [&, context](const QString &) {
                    if (!std::exchange(stepped, true))
                        rosterAtFirstStep = context->realtime().roster().workspaceId();
                });
            },
        .awaitBootstrap = false,
    }));
    ASSERT_TRUE(waitUntil([&] { return allDrawn(); }, 60s));
    EXPECT_EQ(rosterAtFirstStep, std::optional(ws)) << "the roster waited for the bootstrap";
    for (const Part part : {Part::Rooms, Part::Lobby, Part::Agents})
        EXPECT_TRUE(contentShown(part)) << StartupMarks::words(part);
    EXPECT_FALSE(app->dashboardShell()->presenceDock().model().agents().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Held, StartupMarksInTheProgram, testing::ValuesIn(heldParts),
                         [](const testing::TestParamInfo<HeldPart> &info) {
                             return std::string(info.param.name);
                         });

} // namespace startup_marks_test
