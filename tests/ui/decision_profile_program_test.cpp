// The decision profile in the running program: an agent launched through the lifecycle with the
// fake CLI gets the profile's instruction block at the end of its identity, every change of the
// store reaches the shell's hub, a client-state restore reloads the store and the identity purge
// leaves the empty profile; the bootstrap and each change publish the profile to the selected
// workspace.
#include "agents/adapters/agent_identity_prompt.h"
#include "agents/admin/agent_admin_service.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/client_state_sync.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "memory/decision_profile/user_profile_store.h"
#include "memory/memory_services.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "teams/team_services.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "bootstrap_watch.h"
#include "client_state_copies.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "program_with_claude.h"
#include "roster.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace decision_profile_program_test {

namespace {

using namespace std::chrono_literals;

// The block's expected wording, line by line. The tests compare the end of the identity exactly,
// so a change of wording in the program has to be made here too.
const QString header = QStringLiteral("How your human collaborator prefers decisions made:");
const QString proposing = QStringLiteral(
    "- Propose before acting. Say what you intend to do and wait for a yes, even on small things.");
const QString batching = QStringLiteral(
    "- Batch questions into one message rather than interrupting as they come up.");
const QString outcomeFirst = QStringLiteral("- Lead with the outcome. Detail only if asked.");
const QString tryingNew
    = QStringLiteral("- Trying a less familiar approach is welcome when it genuinely fits.");

class DecisionProfileInTheProgram : public TestSupport::ProgramWithClaude
{
protected:
    void SetUp() override
    {
        ProgramWithClaude::SetUp();
        // A fatal failure in the base's SetUp returns only from that function, so without this
        // check the next line would use a program that may not have started.
        if (HasFatalFailure())
            return;
        app->context().notificationHub().observe(ShellNotification::decisionProfileChanged,
                                                 &counter, [this](const QVariant &payload) {
                                                     // The announcement carries no data; a listener has
                                                     // to read the store for the new profile.
                                                     EXPECT_FALSE(payload.isValid());
                                                     ++announced;
                                                 });
    }

    // A sign-out purges every credential of the keyring the program reads.
    Start startOptions() const override { return {.ownKeyring = true}; }

    UserProfileStore &store() { return app->context().memory().userProfile; }

    // Starts the agent through the lifecycle and answers the identity its CLI was started with.
    QString launchedIdentity() { return launchedIdentity(claude()); }
    // Posts the Start action to the hub as a remote request would, then polls until the agent's
    // terminal has a session and the fake CLI has logged its arguments. It reads the log of
    // "claude" only, so it cannot serve an agent of another kind.
    QString launchedIdentity(const DiscussionAgent &agent)
    {
        app->context().notificationHub().post(
            ShellNotification::remoteAgentAction,
            RemoteAgentAction {agent, RemoteAgentAction::Action::Start, std::nullopt}.toPayload());
        TerminalRegistry &terminals = app->context().terminals().registry;
        std::optional<QString> identity;
        const bool started = TestSupport::waitUntil(
            [&] {
                // The runtime and its session appear some time after the post, so their absence
                // means "not yet" and not a failure.
                TerminalRuntime *pane = terminals.runtime(agent.agentId);
                if (!pane || !pane->session())
                    return false;
                // The log is read from its start on each try and is not divided by agent, so the
                // last identity found wins. A test should launch one agent only.
                for (const TestSupport::FakeCliFolder::LogEntry &entry : cli.log("claude")) {
                    if (entry.kind != "argv")
                        continue;
                    // The arguments are logged as one string with the unit separator 0x1f between
                    // them, since an identity itself holds spaces and line breaks. With the flag
                    // at index 3, the identity is the argument at index 4.
                    const QStringList args = QString::fromUtf8(entry.payload).split(QChar(0x1f));
                    const qsizetype flag = args.indexOf("--append-system-prompt");
                    // indexOf answers -1 when the flag is absent, and a flag in last place has no
                    // value after it; both leave the identity unset.
                    if (flag >= 0 && flag + 1 < args.size())
                        identity = args.at(flag + 1);
                }
                return identity.has_value();
            },
            30s);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        // After a timeout the caller gets an empty string and its own comparisons fail as well.
        EXPECT_TRUE(started) << "the CLI was started with an identity";
        return identity.value_or(QString());
    }

    // The persona cast into a room as a team's deployment casts it: the agent seated for it.
    DiscussionAgent deployed(const QString &name, const QString &brief,
                             const QString &kind = QStringLiteral("claude"))
    {
        AgentRecipe persona = AgentRecipe::newPersona(app->context().teams().recipes.allRecipes());
        persona.name = name;
        persona.persona = brief;
        persona.kind = kind;
        // The preferred model and the one to fall back to are the same, so the fallback cannot
        // change which model the agent gets.
        persona.model.prefers = persona.model.degradesTo = kind == QStringLiteral("codex")
            ? QStringLiteral("gpt-5-codex")
            : QStringLiteral("claude-haiku-4-5-20251001");
        persona.model.family.reset();
        // Saved before the minting, so that the seated agent can be traced back to its persona
        // when it is launched.
        app->context().teams().recipes.saveCustom(persona);
        const std::optional<TeamMintResult> minted
            = TestSupport::runTask(app->context().teams().casting.mint(
                {persona}, QStringLiteral("room-1"), persona.id,
                AgentAdminService(app->context().signIn().api, ws), {"claude"}));
        EXPECT_TRUE(minted && minted->createdRows.size() == 1);
        // Without exactly one created row the expectation above has failed already; an empty agent
        // is returned when there is none, and the callers' check of agentId then stops the test.
        return minted && !minted->createdRows.isEmpty() ? minted->createdRows.first()
                                                        : DiscussionAgent {};
    }

    // The stand-in's requests for the workspace's profile objects.
    QList<LocalCloud::HttpRequest> profileRequests() const
    {
        QList<LocalCloud::HttpRequest> found;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (!request.path.contains("/objects"))
                continue;
            // A GET names the object type in its query, which is part of the target, while a write
            // names it in the body.
            const QByteArray &seen = request.method == "GET" ? request.target : request.body;
            if (seen.contains("user_decision_profile"))
                found.append(request);
        }
        return found;
    }
    // True at once when no pass is running, including when none has begun. A test therefore first
    // waits for a sign of the pass, such as a request, and only then for its end.
    bool profilePassEnds()
    {
        return TestSupport::waitUntil(
            [&] { return !app->context().shell().profileSync.isRunning(); }, 30s);
    }

    // The observer registered with the hub in SetUp. Tests set the count beside it back to 0 after
    // their preparations, so that it covers only the step they check.
    QObject counter;
    int announced = 0;
};

TEST_F(DecisionProfileInTheProgram, AnAgentLaunchedAfterTheIntakeGetsTheDirectivesLast)
{
    // Two axis readings and four answers go in with one call, which must be announced once and not
    // six times.
    store().completeIntake({{DecisionAxis::Detail, 0.1}, {DecisionAxis::Novelty, 0.9}},
                           {{"A1", 0.9}, {"A4", 0.9}, {"D1", 0.9}, {"D4", 0.9}});
    EXPECT_EQ(announced, 1) << "the shell hears of the change once";
    const QString identity = launchedIdentity();
    // The lines follow the block's own order and not that of the readings: Detail is given first,
    // yet its line comes last. Comparing the ending also shows that no line break follows the
    // block.
    EXPECT_TRUE(identity.endsWith(localIntakeParagraph().trimmed() + "\n\n" + header + "\n"
                                  + proposing + "\n" + batching + "\n" + tryingNew + "\n"
                                  + outcomeFirst))
        << identity.right(600).toStdString();
}

TEST_F(DecisionProfileInTheProgram, ADeployedPersonasBriefLeadsTheProfileWhichKeepsProcessAndDetail)
{
    const QString brief = QStringLiteral("You review every diff for safety before it lands.");
    // The brief is padded with blanks and a line break; the expected identity holds it trimmed,
    // with one blank line on either side.
    const DiscussionAgent agent = deployed(QStringLiteral("Vera"), "  " + brief + "\n");
    ASSERT_EQ(agent.agentId, "vera");
    // Novelty at 0.9 gives the line about unfamiliar approaches to an agent without a brief. Here
    // that line is missing, and Thoroughness at 0.9 adds none either; only the process lines and
    // Detail stay beside the brief.
    store().completeIntake({{DecisionAxis::Detail, 0.1},
                            {DecisionAxis::Novelty, 0.9},
                            {DecisionAxis::Thoroughness, 0.9}},
                           {{"A1", 0.9}, {"A4", 0.9}, {"D1", 0.9}, {"D4", 0.9}});
    const QString identity = launchedIdentity(agent);
    EXPECT_TRUE(identity.startsWith("You are Vera,")) << identity.left(100).toStdString();
    EXPECT_TRUE(identity.endsWith(localIntakeParagraph().trimmed() + "\n\n" + brief + "\n\n"
                                  + header + "\n" + proposing + "\n" + batching + "\n"
                                  + outcomeFirst))
        << identity.right(600).toStdString();
}

TEST_F(DecisionProfileInTheProgram, APersonaWithoutABriefKeepsEveryOutputDirective)
{
    // A brief of blanks alone counts as none, so the Novelty line that a real brief suppresses is
    // back.
    const DiscussionAgent agent = deployed(QStringLiteral("Quill"), QStringLiteral("  \n"));
    ASSERT_EQ(agent.agentId, "quill");
    // A plain agent would get the same ending, so without this check the test could pass with no
    // persona involved at all.
    ASSERT_TRUE(app->context().teams().recipes.recipe("quill")) << "seated as its persona";
    store().completeIntake({{DecisionAxis::Detail, 0.1}, {DecisionAxis::Novelty, 0.9}},
                           {{"A1", 0.9}, {"A4", 0.9}, {"D1", 0.9}, {"D4", 0.9}});
    const QString identity = launchedIdentity(agent);
    EXPECT_TRUE(identity.endsWith(localIntakeParagraph().trimmed() + "\n\n" + header + "\n"
                                  + proposing + "\n" + batching + "\n" + tryingNew + "\n"
                                  + outcomeFirst))
        << identity.right(600).toStdString();
}

// A tool that takes its identity as the first prompt (Codex) draws it as the person's first
// turn: the console of a deployed persona shows the persona's brief there.
TEST_F(DecisionProfileInTheProgram, ADeployedCodexPersonasConsoleShowsItsBriefInTheFirstPrompt)
{
    // Set before the start, because the fake CLI has to show the prompt it is launched with.
    cli.setScenario("codex", "start.show_prompt = on");
    const QString brief = QStringLiteral("Brief: you keep the release notes honest and short.");
    DiscussionAgent agent = deployed(QStringLiteral("Rhea"), brief, QStringLiteral("codex"));
    ASSERT_EQ(agent.agentId, "rhea");
    app->context().notificationHub().post(
        ShellNotification::remoteAgentAction,
        RemoteAgentAction {agent, RemoteAgentAction::Action::Start, std::nullopt}.toPayload());
    TerminalRegistry &terminals = app->context().terminals().registry;
    // Answers an empty string until the session exists. The rows are joined with line breaks, so
    // the brief is found only while it stands unbroken on one visible row.
    const auto screen = [&] {
        TerminalRuntime *pane = terminals.runtime("rhea");
        return pane && pane->session()
            ? pane->session()->surface().visibleRows().join(QLatin1Char('\n'))
            : QString();
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return screen().contains(brief); }, 30s))
        << screen().toStdString();
    // The window can be looked up before it is shown; toggling it then brings it up for the
    // picture.
    QWidget *console = app->agentWindows().window("rhea");
    ASSERT_TRUE(console);
    app->agentWindows().toggle("rhea");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return console->isVisible(); }));
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "a-deployed-persona-console-brief",
                                         console, [](const QWidget *) { return false; });
}

TEST_F(DecisionProfileInTheProgram, AnEmptyProfileAddsNoBlockAndNoBlankLine)
{
    // Makes sure no profile was left from the start-up, which would make the missing block a false
    // alarm.
    ASSERT_TRUE(store().profile().isEmpty());
    const QString identity = launchedIdentity();
    EXPECT_FALSE(identity.contains(header));
    EXPECT_TRUE(identity.endsWith(localIntakeParagraph().trimmed()))
        << identity.right(300).toStdString();
    // The ending alone would not reveal something added further up, so the whole text is compared
    // with the prompt built without a profile.
    EXPECT_EQ(identity, agentIdentityPrompt("Claude", {}, std::nullopt)->trimmed());
}

TEST_F(DecisionProfileInTheProgram, ARestoredClientStateIsReadIntoTheStore)
{
    ClientStateSync &state = app->context().shell().clientState;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return state.mayPush(); }, 30s));
    ClientStateSync::Envelope envelope;
    envelope.capturedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    // The readings form one flat array in which an axis name is followed by its reading, so this
    // single axis takes two elements.
    envelope.files.insert("profile/profile.json",
                          R"({"version":1,"readings":["detail",{"stated":0.9}]})");
    // The copies are kept by user and then by device, so the planted one goes under this program's
    // own device id, where the restore looks for it.
    cloud->state()
        .area<LocalCloud::ClientStateCopies>()
        .stateByUser[LocalCloud::LocalCloudServer::developmentUser.id]
                    [app->context().signIn().deviceID.value()]
        = envelope.toJson();
    announced = 0;
    ASSERT_TRUE(TestSupport::runTask(state.hydrate()));
    EXPECT_EQ(state.hydrationOutcome(), ClientStateSync::HydrationOutcome::Restored);
    // Fatal, because the next line takes the first directive and an empty list has none.
    ASSERT_EQ(store().directives().size(), 1);
    EXPECT_EQ(store().directives().front().axis, DecisionAxis::Detail);
    EXPECT_EQ(announced, 1);
}

TEST_F(DecisionProfileInTheProgram, TheIdentityPurgeLeavesTheEmptyProfile)
{
    store().completeIntake({{DecisionAxis::Detail, 0.1}}, {});
    // The file and the profile must both be there first, or their absence after the sign-out would
    // prove nothing.
    ASSERT_TRUE(QFile::exists(store().filePath()));
    ASSERT_FALSE(store().profile().isEmpty());
    announced = 0;
    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    EXPECT_FALSE(QFile::exists(store().filePath()));
    // The file's removal alone is not enough: the store in memory has to give up the old person's
    // profile too.
    EXPECT_EQ(store().profile(), UserDecisionProfile {});
    // At least one, since the test does not fix how many announcements a sign-out makes.
    EXPECT_GE(announced, 1) << "the reload is announced";
}

TEST_F(DecisionProfileInTheProgram, TheBootstrapAndEachChangePublishToTheSelectedWorkspace)
{
    // The start-up's bootstrap listed the workspace's profile objects; with the empty profile it
    // wrote nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !profileRequests().isEmpty(); }, 30s));
    // The listing is only the pass's first sign. A write could still follow it, so the check for
    // GET requests waits until the pass is over.
    ASSERT_TRUE(profilePassEnds());
    for (const LocalCloud::HttpRequest &request : profileRequests())
        EXPECT_EQ(request.method, "GET");
    // Declared before the watch, whose callback appends to it, so the list outlives the watch.
    QStringList steps;
    const TestSupport::BootstrapWatch watch(app->context(),
                                            [&steps](const QString &step) { steps << step; });
    ASSERT_TRUE(TestSupport::runTask(app->context().refresh(), 30s));
    EXPECT_TRUE(steps.contains("sync the decision profile"));
    ASSERT_TRUE(profilePassEnds());

    // Cleared only after the refresh's pass has ended, so that none of its requests are counted
    // with those of the change.
    cloud->clearReceived();
    store().completeIntake({{DecisionAxis::Detail, 0.1}}, {});
    // Waits for the write itself first: right after the change, a wait for the end of the pass
    // could succeed before the pass had started.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const LocalCloud::HttpRequest &request : profileRequests())
                if (request.method == "POST")
                    return true;
            return false;
        },
        30s));
    ASSERT_TRUE(profilePassEnds());
    int writes = 0;
    // The comparison adds 1 for each request that is not a GET, so the sum must be 1: one change
    // makes one write, not a create followed by an update.
    for (const LocalCloud::HttpRequest &request : profileRequests())
        writes += request.method != "GET";
    EXPECT_EQ(writes, 1);
    QList<QJsonObject> published;
    for (const QJsonObject &object : cloud->state().area<LocalCloud::MemoryObjects>().objects(ws))
        if (object.value("type") == QStringLiteral("user_decision_profile"))
            published.append(object);
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].value("content").toObject().value("published_by"),
              LocalCloud::LocalCloudServer::developmentUser.id);
    EXPECT_EQ(published[0].value("content").toObject().value("directives").toArray().size(), 1);
}

TEST_F(DecisionProfileInTheProgram, WithoutASelectedWorkspaceAChangePublishesNothing)
{
    // The start-up's pass has to be over before the workspace is cleared, or its late requests
    // would look like an answer to the change.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !profileRequests().isEmpty(); }, 30s));
    ASSERT_TRUE(profilePassEnds());
    app->context().signIn().workspace.clear();
    ASSERT_FALSE(app->context().selectedWorkspaceId());
    cloud->clearReceived();
    store().completeIntake({{DecisionAxis::Detail, 0.1}}, {});
    // Checked straight after the change, with no wait between, so a pass started by the change
    // itself would be caught here.
    EXPECT_FALSE(app->context().shell().profileSync.isRunning());
    // A round trip to the stand-in, after which a pass's listing would have arrived.
    ASSERT_TRUE(TestSupport::runTask(
        app->context().signIn().api.send(APIRequest::get(QStringLiteral("/api/workspaces"))), 30s));
    EXPECT_TRUE(profileRequests().isEmpty());
}

} // namespace

} // namespace decision_profile_program_test
