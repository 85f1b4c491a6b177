// One agent's one state in the running program, with the fake CLI playing today's screens in its
// hidden pane at the size the program gives a hidden pane: what its participant row says, the
// colour of its dot, the note the feed gets about it, and the presence its messages, the reply
// thread of one of them, its mention chip and its direct message show, for each screen and
// event a person meets in the
// first hour (a CLI at its prompt, still booting, signed out, at its sign-in or folder-trust
// screen, ended at start, its command missing, paused while it starts).
#include "agents/agent_attention_registry.h"
#include "agents/terminal/terminal_session.h"
#include "discussion/conversation_services.h"
#include "discussion/direct_message.h"
#include "tallowin_kit/coordination_contract.h"
#include "ui/agents/agent_avatar.h"
#include "ui/composer/composer_chips.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_thread_view.h"
#include "ui/discussion/feed_lead_rows.h"
#include "ui/discussion/message_row.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/onboarding/cli_sign_in_offer.h"
#include "ui/participants/models/participants_sidebar_model.h"
#include "ui/participants/participant_row.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"

#include "message_road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace agent_state_road_test {

using namespace std::chrono_literals;

// The fake's scenario with "{screens}" read as the recorded screens' folder (found once the
// program's folders are known).
QString scenarioOf(QString scenario)
{
    return scenario.replace(QStringLiteral("{screens}"),
                            TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)));
}

// Claude's idle prompt held back for `ms`, as a CLI that boots slowly draws it late.
QString bootingClaude(int ms)
{
    return QStringLiteral("start.replay = {screens}/claude-2.1.351-idle.bytes\n"
                          "start.replay_pause_at = \u276F\nstart.replay_pause_ms = %1\n")
        .arg(ms);
}

// What happens besides the start.
enum class Event {
    None,
    // It is paused before its CLI is ready.
    PausedWhileStarting,
};

struct StateCase
{
    const char *name;
    const char *kind; // the agent's kind and the fake's persona
    QString scenario;
    Event event;
    // The row's state line and dot once the screen is drawn.
    QString label;
    AgentRowState::Dot dot;
    // The start of a note the feed gets about the agent (none: no such note).
    std::optional<QString> note;
    bool announcedReady;
    // Whether the server lists the agent online meanwhile (its pane runs here).
    bool listedOnline;
    // The presence under its messages, on its mention chip and atop its direct message.
    QString presence;
};

void PrintTo(const StateCase &row, std::ostream *out)
{
    *out << row.name;
}

// The program with the agent Coder on the fake CLI, its Lobby open beside its participants.
class AgentInTheLobby
{
public:
    // False when the program did not start. With `earlierNote` the Lobby holds a message Coder
    // posted before.
    bool start(const QString &kind, const QString &scenario, bool earlierNote = false)
    {
        TestSupport::MessageRoadSetup::Agent agent;
        agent.id = QStringLiteral("coder");
        agent.name = QStringLiteral("Coder");
        agent.kind = kind;
        agent.persona = kind;
        agent.scenario = scenarioOf(scenario);
        road = std::make_unique<TestSupport::MessageRoadSetup>(agent);
        if (earlierNote) {
            LocalCloud::EventLog::NewEvent note;
            note.topic = QStringLiteral("agent.message");
            note.type = QStringLiteral("agent.message");
            note.payload = QJsonObject {{"text", earlierNoteText}};
            note.source = QStringLiteral("coder");
            note.actorId = QStringLiteral("coder");
            road->history << note;
            // Past the welcome, so the dashboard can open its direct message.
            UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
            stored.setValue(FirstRunGate::welcomeSeenKey, true);
            stored.sync();
        }
        if (!road->start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM))
            return false;
        lobby = road->openLobby();
        if (!lobby)
            return false;
        lobby->window()->resize(1000, 720);
        sidebar = lobby->window()->findChild<ParticipantsSidebar *>();
        return sidebar != nullptr;
    }

    DiscussionAgent coder() const
    {
        for (const DiscussionAgent &agent : sidebar->model().participants()) {
            if (agent.agentId == "coder")
                return agent;
        }
        return {};
    }

    // The state line of the agent's row as drawn.
    QString stateLine() const
    {
        for (auto *row :
             sidebar->findChildren<QWidget *>(QStringLiteral("participants.agent.coder"))) {
            auto *line = row->findChild<TWText *>(QStringLiteral("participants.stateLine"));
            if (row->isVisible() && line && line->isVisible())
                return line->text();
        }
        return {};
    }

    // The row's label as drawn: on its state line, or on its work line while the agent works.
    QString stateLineOrWork() const
    {
        return AgentRowState::label(sidebar->model().rowInputs(coder()));
    }

    // The caption under the person's message, as drawn.
    QString caption() const
    {
        for (auto *shown : lobby->findChildren<ReplyArcCaptionView *>()) {
            if (shown->isVisible())
                return shown->text();
        }
        return {};
    }

    // The texts of the workspace's notes and agent messages.
    QStringList notes() const
    {
        QStringList texts;
        for (const QString &type :
             {QStringLiteral("coordinator.note"), QStringLiteral("agent.message")}) {
            for (const QJsonObject &event : road->events(type))
                texts << event.value("payload").toObject().value("text").toString();
        }
        return texts;
    }
    bool noted(const QString &start) const
    {
        const QStringList all = notes();
        return std::any_of(all.begin(), all.end(),
                           [&](const QString &text) { return text.startsWith(start); });
    }

    // The presence the dot under Coder's earlier message shows (empty while it is not drawn),
    // and whether its avatar is drawn online.
    std::pair<QString, bool> messagePresence() const
    {
        for (auto *row : lobby->findChildren<DiscussionMessageRow *>()) {
            const DiscussionMessage &message = row->input().message;
            if (message.agentID != QStringLiteral("coder") || !row->isVisible())
                continue;
            auto *dot = row->findChild<PresenceDot *>();
            auto *avatar = row->findChild<AgentAvatar *>();
            if (dot && dot->isVisible() && avatar)
                return {dot->line().text, avatar->online()};
        }
        return {};
    }

    // The thread of Coder's earlier message, opened from its row's "Reply in thread" in the
    // Lobby; null when it did not open.
    DiscussionThreadView *openNoteThread()
    {
        DiscussionMessageRow *note = nullptr;
        TestSupport::waitUntil(
            [&] {
                for (auto *row :
                     lobby->feedPane()->feed()->findChildren<DiscussionMessageRow *>()) {
                    // Once the roster names its sender.
                    const DiscussionMessage &message = row->input().message;
                    if (message.body == earlierNoteText && message.agentID == "coder")
                        note = row;
                }
                return note != nullptr;
            },
            30s);
        if (!note)
            return nullptr;
        QMenu menu;
        note->fillMenu(menu);
        for (QAction *action : menu.actions()) {
            if (action->text() == QStringLiteral("Reply in thread"))
                action->trigger();
        }
        return lobby->threadPanel();
    }

    // The presence the dot of a thread's root row shows, and whether its avatar is drawn online.
    static std::pair<QString, bool> rootPresence(const DiscussionThreadView &thread)
    {
        DiscussionMessageRow *root = thread.row(thread.model().root().id);
        auto *dot = root ? root->findChild<PresenceDot *>() : nullptr;
        auto *avatar = root ? root->findChild<AgentAvatar *>() : nullptr;
        if (!dot || !dot->isVisible() || !avatar)
            return {};
        return {dot->line().text, avatar->online()};
    }

    // The thread's status row above its composer, as drawn (empty while hidden).
    static QString threadStatus(const DiscussionThreadView &thread)
    {
        return thread.statusRow()->isVisible() ? thread.statusRow()->accessibleName() : QString();
    }

    // Whether the dot of Coder's mention chip in the Lobby's composer is the online green;
    // none while no chip is drawn.
    std::optional<bool> chipOnline() const
    {
        auto *chip = lobby->findChild<QWidget *>(QStringLiteral("composer.mentionChip.coder"));
        auto *dot = chip ? chip->findChild<ComposerPresenceDot *>("composer.chipDot") : nullptr;
        if (!dot)
            return std::nullopt;
        return dot->color()
            == composerPresenceColor(coder(), AgentLiveState::Ready, QDateTime(), dot);
    }

    // The direct message with Coder, opened in the dashboard as a person's request to message
    // it opens it, holding a message of Coder's; its header once it is drawn, else null.
    DirectMessageHeader *openDirectMessage()
    {
        TallowinApp &app = *road->app;
        app.router().select(AppDestination::Discussion);
        app.openDashboard();
        app.context().conversations().directMessageOpener.setRequest(
            DirectMessageOpener::Request {1, QStringLiteral("coder")});
        DirectMessageHeader *header = nullptr;
        const auto found = [&](bool drawn) {
            for (auto *shown : app.dashboardIfOpen()->findChildren<DirectMessageHeader *>()) {
                if ((!drawn || shown->isVisible()) && shown->nameText()->text() == "Coder")
                    header = shown;
            }
            return header != nullptr;
        };
        if (!TestSupport::waitUntil([&] { return found(false); }, 30s))
            return nullptr;
        // An empty direct message shows its empty state in place of the feed and its header.
        DiscussionView *screen = nullptr;
        for (QWidget *up = header; up && !screen; up = up->parentWidget())
            screen = qobject_cast<DiscussionView *>(up);
        if (!screen)
            return nullptr;
        LocalCloud::EventLog::NewEvent note;
        note.topic = QStringLiteral("agent.message");
        note.type = QStringLiteral("agent.message");
        note.payload = QJsonObject {{"text", QStringLiteral("Here, directly.")}};
        note.subjectObjectId = screen->controller().inputs().mode.scopeId();
        note.source = QStringLiteral("coder");
        note.actorId = QStringLiteral("coder");
        road->cloud->state().area<LocalCloud::EventLog>().append(road->cloud->state(),
                                                                 road->workspace, note);
        header = nullptr;
        TestSupport::waitUntil([&] { return found(true); }, 30s);
        return header;
    }

    static inline const QString earlierNoteText = QStringLiteral("Notes from before.");

    // The person's message from the Lobby's composer.
    void post(const QString &text)
    {
        lobby->composerModel().setText(text);
        QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    }

    std::unique_ptr<TestSupport::MessageRoadSetup> road;
    DiscussionView *lobby = nullptr;
    ParticipantsSidebar *sidebar = nullptr;
};

class AgentStateRoad
    : public ::testing::TestWithParam<StateCase>
    , protected AgentInTheLobby
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start(QString::fromLatin1(GetParam().kind), GetParam().scenario, true));
    }

    // Paused while its CLI boots, as a pause command from another of the person's computers
    // does it; its CLI comes up while it is paused.
    void pauseWhileStarting()
    {
        ASSERT_EQ(stateLine(), QStringLiteral("Waking\u2026"));
        road->app->context().terminals().pauses.setPaused("coder", true);
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                TerminalRuntime *pane = road->app->context().terminals().registry.runtime("coder");
                return pane && pane->readyFired();
            },
            30s));
        TestSupport::processEventsFor(2s);
    }
};

TEST_P(AgentStateRoad, TheRowTheDotAndTheFeedSayWhatTheScreenShows)
{
    const StateCase &c = GetParam();
    // A reply thread opened on Coder's message before it starts follows it as it comes up.
    QPointer<DiscussionThreadView> thread = openNoteThread();
    ASSERT_TRUE(thread) << "the thread did not open";
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return rootPresence(*thread) == std::pair {QStringLiteral("Offline"), false};
    })) << "its root reads "
        << rootPresence(*thread).first.toStdString();
    road->startAgent();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return road->paneUp() || road->app->context().terminals().wake.end("coder").has_value();
        },
        30s));
    if (c.listedOnline) {
        // The server lists it online as soon as its pane runs here, whatever the pane shows.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return coder().isOnline(); }, 30s));
    }
    if (c.event == Event::PausedWhileStarting)
        pauseWhileStarting();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return stateLine() == c.label; }, 30s))
        << "the row reads " << stateLine().toStdString();
    EXPECT_EQ(AgentRowState::dot(sidebar->model().rowInputs(coder())), c.dot);
    if (c.note)
        EXPECT_TRUE(TestSupport::waitUntil([&] { return noted(*c.note); }, 30s))
            << notes().join("\n").toStdString();
    if (c.announcedReady)
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return noted(TallowinKit::CoordinationContract::readyNote); }, 30s));
    else
        EXPECT_FALSE(noted(TallowinKit::CoordinationContract::readyNote))
            << notes().join("\n").toStdString();
    // Only a present agent counts toward the live badge.
    EXPECT_EQ(sidebar->model().onlineCount(), c.dot == AgentRowState::Dot::Muted ? 0 : 1);

    // The thread, its messages, its mention chip and its direct message read the same state.
    const bool present = c.presence == QStringLiteral("Online");
    ASSERT_TRUE(thread);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return rootPresence(*thread).first == c.presence; }))
        << "its thread's root reads " << rootPresence(*thread).first.toStdString();
    EXPECT_EQ(rootPresence(*thread).second, present);
    // Offline, or paused while here; being woken is neither.
    const QString status = c.presence == QStringLiteral("Offline")
        ? QStringLiteral("Coder is offline")
        : c.label == QStringLiteral("Paused") ? QStringLiteral("Coder is paused")
                                              : QString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return threadStatus(*thread) == status; }))
        << "its thread says " << threadStatus(*thread).toStdString();
    TestSupport::MessageRoadSetup::shoot(lobby->window(),
                                         QStringLiteral("agent-state-%1-thread.png").arg(c.name));
    QTest::mouseClick(thread->backButton(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return lobby->threadPanel() == nullptr; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return messagePresence().first == c.presence; }))
        << "its message reads " << messagePresence().first.toStdString();
    EXPECT_EQ(messagePresence().second, present);
    lobby->composerModel().setText(QStringLiteral("@Coder "));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return chipOnline() == present; }))
        << "its chip reads " << (chipOnline() ? (*chipOnline() ? "online" : "not online") : "none");
    TestSupport::MessageRoadSetup::shoot(lobby->window(),
                                         QStringLiteral("agent-state-%1.png").arg(c.name));
    DirectMessageHeader *header = openDirectMessage();
    ASSERT_NE(header, nullptr) << "the direct message did not open";
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return header->presenceText()->text() == QStringLiteral("\u00b7 ") + c.presence;
    })) << "its direct message reads "
        << header->presenceText()->text().toStdString();
    EXPECT_EQ(header->avatar()->online(), present);
    QWidget *directMessage = header;
    while (directMessage && !qobject_cast<DiscussionView *>(directMessage))
        directMessage = directMessage->parentWidget();
    TestSupport::MessageRoadSetup::shoot(directMessage,
                                         QStringLiteral("agent-state-%1-dm.png").arg(c.name));
    lobby->window()->close();
}

using Dot = AgentRowState::Dot;
const QString signedOutClaude
    = QStringLiteral("auth = signed-out\nstart.replay = {screens}/"
                     "claude-2.1.358-not-logged-in-97x28.bytes\nstart.replay_typed_from = hello\n");

INSTANTIATE_TEST_SUITE_P(
    Screens, AgentStateRoad,
    ::testing::Values(
        StateCase {"ReadyAtItsPrompt", "claude", "turn = agent\n", Event::None, "Online",
                   Dot::Online, std::nullopt, true, true, "Online"},
        // Its pane runs and the server lists it, but its prompt has not come yet.
        StateCase {"StillBooting", "claude", bootingClaude(60000), Event::None, "Waking\u2026",
                   Dot::Muted, std::nullopt, false, true, "Waking\u2026"},
        StateCase {"SignedOutClaude", "claude", signedOutClaude, Event::None, "Needs sign-in",
                   Dot::Warning, QStringLiteral("\U0001F511 Coder needs signing in: Claude Code"),
                   false, true, "Online"},
        StateCase {
            "CodexAtItsSignIn", "codex",
            "auth = signed-out\nstart.replay = {screens}/codex-0.177.3-sign-in-97x28.bytes\n",
            Event::None, "Needs sign-in", Dot::Warning,
            QStringLiteral("\U0001F511 Coder needs signing in: Codex"), false, true, "Online"},
        StateCase {"ClaudeAtItsFolderTrust", "claude",
                   "start.replay = {screens}/claude-2.1.351-folder-trust.bytes\n", Event::None,
                   "Needs folder trust", Dot::Warning, std::nullopt, false, true, "Online"},
        StateCase {"EndedAtStart", "claude",
                   "start.replay = {screens}/claude-2.1.358-exit-at-start-97x28.bytes\n"
                   "start.replay_exit = 1\n",
                   Event::None, "Couldn\u2019t start", Dot::Muted,
                   QStringLiteral("Coder couldn\u2019t start. Its coding tool ended while starting "
                                  "(code 1). Its last screen: \u201CUnable to connect to "
                                  "Anthropic services"),
                   false, false, "Offline"},
        StateCase {"CommandMissing", "claude", "start.exit = 127\n", Event::None,
                   "Couldn\u2019t start", Dot::Muted,
                   QStringLiteral("Coder couldn\u2019t start. This agent\u2019s command "
                                  "wasn\u2019t found."),
                   false, false, "Offline"},
        StateCase {"PausedWhileStarting", "claude", bootingClaude(4000), Event::PausedWhileStarting,
                   "Paused", Dot::Warning, std::nullopt, false, true, "Online"}),
    [](const auto &info) { return std::string(info.param.name); });

// A person writes to a Claude nobody signed in to: nothing is typed into it, nobody reads as
// thinking about it, the caption says it needs signing in, and the sheet to sign Claude Code in
// is offered.
TEST(MessageToAnAgentRoad, ASignedOutClaudeIsNeverTypedIntoAndItsSignInIsOffered)
{
    AgentInTheLobby the;
    ASSERT_TRUE(the.start("claude", signedOutClaude));
    the.road->startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return the.stateLine() == "Needs sign-in"; }, 30s));
    the.post(QStringLiteral("@Coder please say hello"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return the.caption() == QStringLiteral("Coder needs signing in"); }, 30s))
        << the.caption().toStdString();
    TestSupport::processEventsFor(6s);
    EXPECT_FALSE(the.road->cli.received("claude").contains("please say hello"));
    EXPECT_FALSE(the.road->cliLogged("submit", ""));
    EXPECT_TRUE(the.lobby->feedPane()->feed()->typingRows().isEmpty());
    EXPECT_EQ(the.stateLine(), "Needs sign-in");
    EXPECT_FALSE(the.noted(TallowinKit::CoordinationContract::readyNote));
    ASSERT_TRUE(the.road->app->signInOffer());
    EXPECT_EQ(the.road->app->signInOffer()->offer(), QStringLiteral("claude"));
    TestSupport::MessageRoadSetup::shoot(the.lobby->window(),
                                         QStringLiteral("signed-out-claude-message.png"));
    if (CLISetupSheet *sheet = the.road->app->signInOffer()->sheet())
        TestSupport::MessageRoadSetup::shoot(sheet, QStringLiteral("signed-out-claude-offer.png"));
    the.lobby->window()->close();
}

// A message delivered to an agent that never answers waits for it, until the person shuts the
// agent down: then it says the agent is offline.
TEST(MessageToAnAgentRoad, AMessageToAnAgentShutDownNoLongerWaitsForIt)
{
    AgentInTheLobby the;
    ASSERT_TRUE(the.start("claude", "turn = quiet\n"));
    the.road->startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return the.stateLine() == "Online"; }, 30s));
    the.post(QStringLiteral("@Coder please say hello"));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return the.road->cliLogged("submit", "@Coder"); }, 30s));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return the.caption() == QStringLiteral("Waiting for Coder\u2026"); }, 30s))
        << the.caption().toStdString();
    ParticipantsSidebarModel &participants = the.sidebar->model();
    for (const ParticipantMenuItem &item : participants.controlsItems(the.coder())) {
        if (item.title == QLatin1String("Shutdown"))
            participants.perform(the.coder(), item);
    }
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return the.caption() == QStringLiteral("Coder is offline"); }, 30s))
        << the.caption().toStdString();
    TestSupport::MessageRoadSetup::shoot(the.lobby->window(),
                                         QStringLiteral("shut-down-message.png"));
    the.lobby->window()->close();
}

// Codex given a first turn at launch works on it at once and redraws its timer every second, so
// its pane is never quiet for a settled start. It is up all the same: its row reads working with
// a live dot and its controls, its card offers its console and not "Start AI", and a message to
// it waits for the turn with a receipt that does not say it is being woken.
TEST(FirstTurnRoad, ACodexFirstTurnThatNeverGoesQuietReadsAsWorking)
{
    AgentInTheLobby the;
    ASSERT_TRUE(the.start("codex",
                          "start.turn = fix the flaky login test\nturn = working\n"
                          "turn.spinner_ms = 1000\ninput.in_turn = on\n"));
    the.road->startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return the.road->paneUp(); }, 30s));
    ParticipantsSidebarModel &participants = the.sidebar->model();
    // What the row draws, on its work line while the agent works.
    const auto rowLabel = [&] { return AgentRowState::label(participants.rowInputs(the.coder())); };
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return rowLabel() == QStringLiteral("Working\u2026"); }, 20s))
        << "the row reads " << rowLabel().toStdString();
    EXPECT_EQ(AgentRowState::dot(participants.rowInputs(the.coder())), AgentRowState::Dot::Online);
    EXPECT_FALSE(participants.controlsItems(the.coder()).isEmpty());

    ParticipantRow *row = nullptr;
    for (auto *shown :
         the.sidebar->findChildren<ParticipantRow *>(QStringLiteral("participants.agent.coder"))) {
        if (shown->isVisible())
            row = shown;
    }
    ASSERT_TRUE(row);
    // The row redraws once the sidebar publishes its model.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return row->findChild<QWidget *>(QStringLiteral("participants.controls"))->isVisible();
        },
        5s));
    QTest::mouseClick(row->cardButton(), Qt::LeftButton);
    QWidget *card = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QStringLiteral("participants.agentCard")
                    && top->isVisible())
                    card = top;
            }
            return card != nullptr;
        },
        5s));
    auto *console = card->findChild<QPushButton *>(QStringLiteral("agentStats.viewConsole"));
    auto *startAi = card->findChild<QPushButton *>(QStringLiteral("agentStats.start"));
    ASSERT_TRUE(console && startAi);
    EXPECT_TRUE(console->isEnabled());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !startAi->isVisible(); }, 5s))
        << "offers Start AI to a running agent";
    TestSupport::MessageRoadSetup::shoot(card, QStringLiteral("first-turn-card.png"));
    row->cardButton()->setShowCard(false);

    the.post(QStringLiteral("@Coder please say hello"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            TerminalRuntime *pane = the.road->app->context().terminals().registry.runtime("coder");
            return pane && pane->dispatchQueue().size() == 1;
        },
        30s));
    TestSupport::processEventsFor(3s);
    EXPECT_FALSE(the.caption().isEmpty());
    EXPECT_FALSE(the.caption().startsWith(QStringLiteral("Waking"))) << the.caption().toStdString();
    EXPECT_FALSE(the.road->cli.received("codex").contains("please say hello"))
        << "typed into the turn it works on";
    EXPECT_EQ(rowLabel(), QStringLiteral("Working\u2026"));
    TestSupport::MessageRoadSetup::shoot(the.lobby->window(),
                                         QStringLiteral("first-turn-working.png"));
    the.lobby->window()->close();
}

// The roads a person's message takes around one Stop, and what its receipt says after the Stop
// and after the Resume.
enum class Road {
    // Typed in, in the turn the Stop ends.
    DeliveredAndStopped,
    // Waiting behind that turn in the pane's queue when the Stop came.
    DroppedByStop,
    // Sent after the Stop, to the agent the Stop paused.
    QueuedBehindPaused,
};

struct StopRoadCase
{
    const char *name;
    const char *kind; // the agent's kind and the fake's persona
};

class StopRoad
    : public ::testing::TestWithParam<StopRoadCase>
    , protected AgentInTheLobby
{
protected:
    // The caption under the message with this text, as drawn.
    QString captionOf(const QString &text) const
    {
        DiscussionFeedView *feed = lobby->feedPane()->feed();
        for (const ReplyArcState &arc : road->app->context().conversations().replyArcs.arcs()) {
            DiscussionMessageRow *row = feed->row(arc.eventId);
            if (!row || !messageOf(arc.eventId).contains(text))
                continue;
            for (auto *shown : row->parentWidget()->findChildren<ReplyArcCaptionView *>()) {
                if (shown->isVisible())
                    return shown->text();
            }
        }
        return {};
    }
    QString messageOf(const QString &eventId) const
    {
        for (const QJsonObject &event : road->events(QStringLiteral("human.message"))) {
            if (event.value("id").toString() == eventId)
                return event.value("payload").toObject().value("text").toString();
        }
        return {};
    }
    QString rowLabel() const { return AgentRowState::label(sidebar->model().rowInputs(coder())); }
    void pressStop()
    {
        QAbstractButton *stop = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                stop = lobby->window()->findChild<QAbstractButton *>(
                    QStringLiteral("composer.stop"));
                return stop && stop->isVisible();
            },
            10s));
        QTest::mouseClick(stop, Qt::LeftButton);
    }
    void pressResume()
    {
        QAction *resume = nullptr;
        for (QToolButton *controls : lobby->window()->findChildren<QToolButton *>(
                 QStringLiteral("participants.controls"))) {
            Q_EMIT controls->menu()->aboutToShow();
            for (QAction *action : controls->menu()->actions()) {
                if (action->text() == QStringLiteral("Resume"))
                    resume = action;
            }
        }
        ASSERT_TRUE(resume);
        resume->trigger();
    }
};

// One rule per road, the same for every CLI: the message the Stop caught in its turn says it was
// stopped, the one it dropped says it was not delivered, and neither moves again when the agent
// goes on to other work; the one sent to the paused agent waits for it and is delivered at the
// Resume. After the Resume, the row reads alike whatever the CLI's screen drew after the stop.
TEST_P(StopRoad, EachMessageTellsTheStoryOfItsRoad)
{
    const struct
    {
        Road road;
        QString text;
        QString afterStop;
        QString afterResume;
    } table[] = {
        {Road::DeliveredAndStopped, QStringLiteral("@Coder please fix the login bug"),
         QStringLiteral("Coder was stopped by you"), QStringLiteral("Coder was stopped by you")},
        {Road::DroppedByStop, QStringLiteral("@Coder then add a test for it"),
         QStringLiteral("Not delivered \u2014 Coder was stopped by you"),
         QStringLiteral("Not delivered \u2014 Coder was stopped by you")},
        {Road::QueuedBehindPaused, QStringLiteral("@Coder and write the release notes"),
         QStringLiteral("Coder is paused"), QStringLiteral("Coder is working\u2026")},
    };
    const QString persona = QString::fromLatin1(GetParam().kind);
    ASSERT_TRUE(start(persona, QStringLiteral("turn = working\n")));
    road->startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stateLineOrWork() == "Online"; }, 30s));

    post(table[0].text);
    // Its turn runs: the CLI took the Enter.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return road->cliLogged("submit", "please fix the login bug"); }, 30s));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rowLabel() == "Working\u2026"; }, 30s));
    post(table[1].text);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            TerminalRuntime *pane = road->app->context().terminals().registry.runtime("coder");
            return pane && pane->dispatchQueue().size() == 1;
        },
        30s));

    pressStop();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return road->cli.hasEvent(persona, "interrupted"); }, 10s));
    post(table[2].text);
    for (const auto &row : table)
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return captionOf(row.text) == row.afterStop; }, 20s))
            << row.text.toStdString() << ": " << captionOf(row.text).toStdString();
    EXPECT_EQ(rowLabel(), QStringLiteral("Paused"));

    pressResume();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return road->cli.received(persona).contains("write the release notes"); }, 45s));
    for (const auto &row : table)
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return captionOf(row.text) == row.afterResume; }, 20s))
            << row.text.toStdString() << ": " << captionOf(row.text).toStdString();
    EXPECT_FALSE(road->cli.received(persona).contains("then add a test"))
        << "a message the Stop dropped was typed in";
    TestSupport::MessageRoadSetup::shoot(lobby->window(),
                                         QStringLiteral("stop-road-%1.png").arg(persona));
    lobby->window()->close();
}

// Resumed at its idle prompt after a Stop, every CLI's row reads online with a live dot.
TEST_P(StopRoad, TheRowAfterAResumeReadsAlikeForEveryCli)
{
    const QString persona = QString::fromLatin1(GetParam().kind);
    ASSERT_TRUE(start(persona, QStringLiteral("turn = working\n")));
    road->startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stateLineOrWork() == "Online"; }, 30s));
    post(QStringLiteral("@Coder please fix the login bug"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return road->cliLogged("submit", "please fix the login bug"); }, 30s));
    pressStop();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return road->cli.hasEvent(persona, "interrupted"); }, 10s));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rowLabel() == "Paused"; }, 10s));
    // Every state the row reads from the Resume on, whenever the CLI's redraw is read.
    QStringList read;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (read.isEmpty() || read.last() != rowLabel())
            read << rowLabel();
    });
    watch.start(10);
    pressResume();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return rowLabel() == "Online"; }, 10s))
        << "the row reads " << rowLabel().toStdString();
    TestSupport::processEventsFor(3s);
    EXPECT_EQ(rowLabel(), QStringLiteral("Online"));
    EXPECT_FALSE(read.contains(QStringLiteral("Working\u2026")))
        << "the row read " << read.join(QStringLiteral(" \u2192 ")).toStdString();
    EXPECT_EQ(AgentRowState::dot(sidebar->model().rowInputs(coder())), AgentRowState::Dot::Online);
    lobby->window()->close();
}

INSTANTIATE_TEST_SUITE_P(Clis, StopRoad,
                         ::testing::Values(StopRoadCase {"Claude", "claude"},
                                           StopRoadCase {"Codex", "codex"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace agent_state_road_test
