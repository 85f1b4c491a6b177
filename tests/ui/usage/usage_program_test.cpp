// The usage meter in the running program against the stand-in, as a person meets it: the Usage
// destination's empty page, then Claude, Codex and Cursor agents turned on with the fake CLI
// whose logs (written as today's CLIs write them) and usage query fill the cards, the readings
// reaching the context recycler and the presence report, and the offer to turn the rest of the
// team on, once per visit. With TALLOWIN_SCREENSHOT_DIR set, it saves pictures of each in both
// colour schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/pipeline/host_session_sync.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "roster.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/kit/kit_text.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/usage/provider_card.h"
#include "ui/usage/usage_view.h"
#include "usage/usage_log_files.h"
#include "usage/usage_services.h"
#include "usage_log_fixtures.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace usage_program_test {

using namespace std::chrono_literals;
using namespace UsageLogFixtures;
using LocalCloud::LocalCloudServer;
using TestSupport::programBound;
using TestSupport::waitUntil;

namespace {

QJsonObject row(const char *id, const char *name, const char *kind, const char *model)
{
    return {{"id", QString("agt_") + id},
            {"agent_id", id},
            {"display_name", name},
            {"kind", kind},
            {"model", model},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

const QString usageText = "Current session: 54% used \\u00b7 resets 3pm\\n"
                          "Current week (all models): 12% used";

} // namespace

class UsageProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud(
            {.agents
             = {row("ada", "Ada", "claude", "claude-haiku-4-5"),
                row("abe", "Abe", "claude", "claude-sonnet-4-5"),
                row("cody", "Cody", "codex", "gpt-5-codex"), row("cy", "Cy", "cursor", "auto"),
                row("dee", "Dee", "claude", "claude-sonnet-4-5"),
                row("eli", "Eli", "codex", "gpt-5-codex"), row("fay", "Fay", "cursor", "auto")},
             .welcome = Welcome::Seen}));
        // The login shell that runs the usage query and the panes finds the fake CLI; Claude's
        // logs live where CLAUDE_CONFIG_DIR says, Codex's in the home folder.
        TestSupport::setTestEnv("SHELL", "/bin/sh");
        TestSupport::setTestEnv("CLAUDE_CONFIG_DIR", home + "/.config/claude");
        TestSupport::unsetTestEnv("CODEX_HOME");
        cli.setScenario("claude", "oneshot.reply = " + usageText);
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1180, 800),
                                              .active = true}));
        app->context().notificationHub().observe(ShellNotification::startActiveTeam, window(),
                                                 [this](const QVariant &) { ++startTeamPosts; });
    }

    void TearDown() override
    {
        TerminalRegistry &terminals = app->context().terminals().registry;
        terminals.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return terminals.liveAgentIDs().isEmpty(); }, 20s);
        ProgramTest::TearDown();
    }

    UsageView *usage() const
    {
        auto *detail = qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
        return detail ? detail->findChild<UsageView *>() : nullptr;
    }

    // A click on the sidebar's row of a destination, as the person gives it.
    void open(const QString &destination)
    {
        auto *row = window()->findChild<QAbstractButton *>("nav.dest." + destination);
        ASSERT_TRUE(row) << destination.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
    }

    DiscussionAgent agent(const QString &id) const
    {
        for (const QJsonObject &stored :
             cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).agents) {
            if (stored.value("agent_id").toString() == id)
                return *DiscussionAgent::fromJson(stored);
        }
        return {};
    }

    void turnOn(const QString &id)
    {
        app->context().notificationHub().post(
            ShellNotification::remoteAgentAction,
            RemoteAgentAction {agent(id), RemoteAgentAction::Action::Start, std::nullopt}
                .toPayload());
    }

    QString paneFolder(const QString &id) const
    {
        TerminalRuntime *pane = app->context().terminals().registry.runtime(id);
        return pane && pane->cwd() ? *pane->cwd() : QString();
    }

    // Each agent's CLI runs in its pane here.
    bool panesLive(const QStringList &ids) const
    {
        const QSet<QString> live = app->context().terminals().registry.liveAgentIDs();
        return std::all_of(ids.cbegin(), ids.cend(),
                           [&](const QString &id) { return live.contains(id); });
    }

    bool online(const QStringList &ids) const
    {
        int found = 0;
        for (const DiscussionAgent &roster : app->context().realtime().roster().agents())
            found += ids.contains(roster.agentId) && roster.isOnline() ? 1 : 0;
        return found == ids.size();
    }

    ProviderCard *card(const QString &provider) const
    {
        for (ProviderCard *shown : usage()->cards()) {
            if (shown->provider() == provider)
                return shown;
        }
        return nullptr;
    }

    QStringList providers() const
    {
        QStringList names;
        for (const ProviderCard *shown : usage()->cards())
            names << shown->provider();
        return names;
    }

    void writeRollout(double fiveHour, int secondsLater)
    {
        const QString rollout
            = home + "/.codex/sessions/2026/03/01/rollout-2026-03-01T09-00-00-c.jsonl";
        const QDateTime at = QDateTime::currentDateTimeUtc();
        // Cody's own session, begun in its pane's folder.
        writeLog(
            rollout,
            {codexSessionMeta("2026-03-01T09:00:00.000Z", paneFolder("cody")),
             codexTurnContext("gpt-5-codex"),
             codexTokenCount(at.toString(Qt::ISODateWithMs), codexUsage(42000, 30000, 2100, 900),
                             codexUsage(21000, 15000, 700, 300), 272000,
                             codexWindow(fiveHour, 300, std::nullopt, 7200),
                             codexWindow(20, 10080, std::nullopt, 400000))});
        setModified(rollout, at.addSecs(secondsLater));
    }

    bool codexShows(int percent) const
    {
        const ProviderCard *codex = card("OpenAI Codex");
        return codex && codex->percentView()->isVisible()
            && codex->percentView()->text() == QString::number(percent) + "% used";
    }

    void picture(const QString &name)
    {
        TestSupport::saveInBothSchemes(app->ui().theme(), name,
                                       [this](ColorScheme) { return window()->grab(); });
    }

    QString home = TestSupport::testHome();
    TestSupport::FakeCliFolder cli;
    int startTeamPosts = 0;
};

TEST_F(UsageProgram, TheCardsFillFromTheAgentsLogsAndTheUsageQuery)
{
    open("usage");
    ASSERT_TRUE(waitUntil([&] { return usage() && usage()->emptyState()->isVisible(); }));
    EXPECT_FALSE(usage()->wakeOffer()) << "no deployed team yet";
    picture("usage-empty");

    for (const char *id : {"ada", "abe", "cody", "cy"})
        turnOn(id);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const char *id : {"ada", "abe", "cody", "cy"})
                if (paneFolder(id).isEmpty())
                    return false;
            return true;
        },
        60s));
    // Ada's session, as Claude Code writes it for her pane's folder: a reply in two blocks.
    const QString projects = home + "/.config/claude/projects/";
    writeLog(projects + encodedProjectDir(paneFolder("ada")) + "/2f1c8a44.jsonl",
             {claudeUser("Start"),
              claudeAssistant("msg_1", thinking("Plan"), {5, 40, 148000, 1995}, "claude-haiku-4-5"),
              claudeAssistant("msg_1", text("Ready."), {5, 90, 148000, 1995}, "claude-haiku-4-5"),
              claudeApiError()});
    ASSERT_TRUE(waitUntil([&] { return online({"ada", "abe", "cody", "cy"}); }, 60s));
    ASSERT_TRUE(waitUntil([&] { return providers().size() == 3; }, TestSupport::programBound));
    EXPECT_EQ(providers(), QStringList({"Claude", "OpenAI Codex", "Cursor"}));
    EXPECT_EQ(card("Claude")->countView()->text(), QString("2 agents"));
    EXPECT_EQ(card("OpenAI Codex")->countView()->text(), QString("1 agent"));
    EXPECT_TRUE(card("OpenAI Codex")->checkingRow()->isVisible());
    EXPECT_TRUE(card("Cursor")->noteView()->isVisible());

    // The usage query's windows reach both Claude agents.
    ASSERT_TRUE(waitUntil([&] { return card("Claude")->percentView()->isVisible(); },
                          TestSupport::programBound));
    EXPECT_EQ(card("Claude")->percentView()->text(), QString("54% used"));
    EXPECT_EQ(card("Claude")->refillsView()->text(), QString("Refills 3pm"));
    EXPECT_EQ(card("Claude")->percentView()->palette().color(QPalette::WindowText),
              Tokens::success.resolve(card("Claude")));
    EXPECT_EQ(app->context().usage().planLimits.windows("abe").size(), 2);

    // Codex reads its windows from its newest rollout, each time the file changes.
    const std::pair<int, const DynamicColor *> shares[] {
        {55, &Tokens::warning}, {69, &Tokens::warning}, {70, &Tokens::danger}};
    int later = 0;
    for (const auto &share : shares) {
        const int percent = share.first;
        const DynamicColor *colour = share.second;
        writeRollout(percent, ++later);
        ASSERT_TRUE(waitUntil([&] { return codexShows(percent); }, TestSupport::programBound))
            << percent;
        EXPECT_EQ(card("OpenAI Codex")->percentView()->palette().color(QPalette::WindowText),
                  colour->resolve(card("OpenAI Codex")));
    }

    // Ada's reading, with the live context of her last reply, reaches the recycler (75 % of a
    // haiku model's window arms it) and the presence report.
    const std::optional<AgentUsageSnapshots::Snapshot> ada
        = app->context().usage().registry.snapshot("ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->reading.lifetime, (TokenUsage {5, 90, 148000, 1995}));
    EXPECT_EQ(ada->reading.context, (ContextFill {150000, 200000}));
    EXPECT_TRUE(
        waitUntil([&] { return app->context().terminals().recycler.armed().contains("ada"); }));
    // The next presence report carries it (asked for now rather than at the 30 s turn).
    ASSERT_TRUE(app->context().deliveryService());
    app->context().deliveryService()->hostSessionSync().requestPresenceSync();
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const LocalCloud::HttpRequest &request : cloud->received()) {
                if (!request.path.endsWith("/agents/presence"))
                    continue;
                const QJsonArray usage
                    = request.jsonBody().value_or(QJsonObject()).value("usage").toArray();
                for (const QJsonValue &entry : usage) {
                    if (entry["agent_id"] == "ada" && entry["context_used"] == 150000
                        && entry["model"] == "claude-haiku-4-5")
                        return true;
                }
            }
            return false;
        },
        60s));
    picture("usage-cards");

    // A new refresh interval from the settings refreshes the plan limits at once.
    UsageStore &store = app->context().usage().store;
    const std::optional<QDateTime> before = store.lastPlanLimitRefreshAt();
    app->context().defaults().setValue(UsageStore::refreshIntervalKey, "minutes15");
    app->context().notificationHub().post(ShellNotification::planLimitRefreshIntervalChanged);
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<QDateTime> after = store.lastPlanLimitRefreshAt();
        return after && (!before || *after > *before);
    }));
}

TEST_F(UsageProgram, TheOfferToTurnOnTheTeamShowsOncePerVisit)
{
    TestSupport::RecipeRecords records;
    records.deployed = {{.id = "t1",
                         .name = "Harbour crew",
                         .agentIds = {"ada", "abe", "cody", "cy", "dee", "eli", "fay"}}};
    records.keep(app->context().teams().recipes);
    for (const char *id : {"ada", "abe", "cody", "cy"})
        turnOn(id);
    // Each CLI up in its pane, then on the roster the offer reads.
    ASSERT_TRUE(waitUntil([&] { return panesLive({"ada", "abe", "cody", "cy"}); }, programBound));
    ASSERT_TRUE(waitUntil([&] { return online({"ada", "abe", "cody", "cy"}); }, programBound));
    open("usage");
    ASSERT_TRUE(waitUntil([&] { return usage() && usage()->wakeOffer(); }, programBound));
    EXPECT_EQ(usage()->wakeOffer()->size(), 3);
    auto *turnOnAll = window()->findChild<QPushButton *>("dialog.wakeTeam.primary");
    ASSERT_TRUE(turnOnAll);
    EXPECT_EQ(turnOnAll->text(), QString("Turn on 3 agents"));
    picture("usage-wake-dialog");

    QTest::mouseClick(turnOnAll, Qt::LeftButton);
    EXPECT_EQ(startTeamPosts, 1);
    ASSERT_TRUE(waitUntil([&] { return !usage()->wakeOffer(); }, programBound));
    // The rest of the team comes online; this visit offers nothing more.
    ASSERT_TRUE(waitUntil([&] { return panesLive({"dee", "eli", "fay"}); }, programBound));
    ASSERT_TRUE(waitUntil([&] { return online({"dee", "eli", "fay"}); }, programBound));
    EXPECT_FALSE(usage()->wakeOffer());

    // Another visit with everyone online has nobody to offer.
    open("files");
    ASSERT_TRUE(waitUntil([&] { return !usage(); }, programBound));
    open("usage");
    ASSERT_TRUE(waitUntil([&] { return usage() != nullptr; }, programBound));
    TestSupport::processEventsFor(100ms);
    EXPECT_FALSE(usage()->wakeOffered())
        << (usage()->wakeOffer() ? usage()->wakeOffer()->size() : -1);
}

} // namespace usage_program_test
