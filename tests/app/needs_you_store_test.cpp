// What waits on the person: the counting rule over events and cards, the store's polls and
// wake refreshes against the stand-in, the badge total and the launcher-entry signal.
#include "app/launcher_entry_badge.h"
#include "app/needs_you_store.h"
#include "launcher_entry_listener.h"

#include "agents/terminal/terminal_attention.h"
#include "cloud_state.h"
#include "conversation_events.h"
#include "event_log.h"
#include "fault_script.h"
#include "realtime/realtime_wake_center.h"
#include "rooms/journal/journal_needs_you.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"
#include "task_board.h"
#include "task_runner.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace needs_you_store_test {

using namespace std::chrono_literals;
using ConversationEvents::event;
using TallowinKit::CoordinationEvent;
using TestSupport::waitUntil;

// An agent's message that carries a question with two options. `to` decides whether it waits on
// the person; the question id, not the event id, is what an answer refers to. `payload` is a named
// variable because event receives a bare pointer into it.
CoordinationEvent ask(const QString &eventId, const QString &requestId, const QString &agent,
                      const QString &to = QStringLiteral("human"))
{
    const QByteArray payload
        = QStringLiteral(R"({"decision_request":{"id":"%1","question":"Ship it?","to":"%2",)"
                         R"("agent_id":"%3","options":[{"label":"Yes"},{"label":"No"}]}})")
              .arg(requestId, to, agent)
              .toUtf8();
    return event(eventId, 1, "agent.message", agent, payload.constData());
}

// The person's reply. It settles a question solely through request_id, so answering "r9" leaves
// "r1" waiting.
CoordinationEvent answer(const QString &eventId, const QString &requestId)
{
    const QByteArray payload
        = QStringLiteral(R"({"decision_answer":{"request_id":"%1","option_id":"opt_1"}})")
              .arg(requestId)
              .toUtf8();
    return event(eventId, 2, "human.message", "manual", payload.constData(), "u1");
}

// The timestamp doubles as the card's id, so cards in one list need different times to stay
// distinct. It may be unreadable text on purpose.
CoordinationTask card(TaskStatus status, const QString &updatedAt)
{
    CoordinationTask task;
    task.id = updatedAt;
    task.content.status = status;
    task.updated_at = updatedAt;
    return task;
}

struct QuestionCase
{
    const char *name;
    QList<CoordinationEvent> events;
    // No value means the agents are not known yet and no question is filtered out. An empty set
    // means they are known and there are none, so no agent's question counts.
    std::optional<QSet<QString>> known;
    int expected;
};

class QuestionsWaiting : public testing::TestWithParam<QuestionCase>
{
};

// Tests the counting rule by itself, with no store, clock or cloud involved.
TEST_P(QuestionsWaiting, CountsUnansweredAsksToThePerson)
{
    EXPECT_EQ(JournalNeedsYou::countQuestionsWaiting(GetParam().events, GetParam().known),
              GetParam().expected);
}

// In "sameIdTwice", events e1 and e2 both carry r1 and count as one question. In
// "knownAgentByCanonicalId", the agent "claude-code" matches the known name "claude", so its
// question counts.
INSTANTIATE_TEST_SUITE_P(
    Rule, QuestionsWaiting,
    testing::Values(
        QuestionCase {"one", {ask("e1", "r1", "codex")}, std::nullopt, 1},
        QuestionCase {
            "sameIdTwice", {ask("e1", "r1", "codex"), ask("e2", "r1", "codex")}, std::nullopt, 1},
        QuestionCase {"toCoordinator", {ask("e1", "r1", "codex", "coordinator")}, std::nullopt, 0},
        QuestionCase {"toAnAgent", {ask("e1", "r1", "codex", "agent:claude")}, std::nullopt, 0},
        QuestionCase {
            "blankAddresseeIsThePerson", {ask("e1", "r1", "codex", " ")}, std::nullopt, 1},
        QuestionCase {
            "answeredInThePage", {ask("e1", "r1", "codex"), answer("e2", "r1")}, std::nullopt, 0},
        QuestionCase {
            "answerOfAnotherAsk", {ask("e1", "r1", "codex"), answer("e2", "r9")}, std::nullopt, 1},
        QuestionCase {"knownAgentByCanonicalId",
                      {ask("e1", "r1", "claude-code")},
                      QSet<QString> {"claude"},
                      1},
        QuestionCase {"unknownAgent", {ask("e1", "r1", "codex")}, QSet<QString> {"claude"}, 0},
        QuestionCase {"rosterLoadedEmpty", {ask("e1", "r1", "codex")}, QSet<QString> {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JournalNeedsYouRule, CountsBlockedCardsAndTheOldestReadableTime)
{
    const JournalNeedsYou summary
        = JournalNeedsYou::compute({},
                                   {card(TaskStatus::Blocked, "2026-03-02T10:00:00Z"),
                                    card(TaskStatus::Blocked, "2026-03-01T09:30:00.250Z"),
                                    card(TaskStatus::Blocked, "last tuesday"),
                                    card(TaskStatus::Running, "2026-01-01T00:00:00Z")},
                                   std::nullopt);
    // All three blocked cards count, including the one with an unreadable time. The running card
    // does not, although its time is the earliest of all.
    EXPECT_EQ(summary.cardsBlocked, 3);
    // The unreadable time is passed over, and of the other two 1 March comes before 2 March. The
    // milliseconds are kept.
    EXPECT_EQ(summary.oldestBlockedAt, QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 250), Qt::UTC));

    const JournalNeedsYou unreadable
        = JournalNeedsYou::compute({}, {card(TaskStatus::Blocked, "soon")}, std::nullopt);
    EXPECT_EQ(unreadable.cardsBlocked, 1);
    // With no readable time there is no oldest one, yet the card is still counted.
    EXPECT_EQ(unreadable.oldestBlockedAt, std::nullopt);
}

TEST(AttentionTotal, AddsTheThreeCountsAndIgnoresNegatives)
{
    EXPECT_EQ(attentionTotal({1, 2, std::nullopt}, 1), 4);
    EXPECT_EQ(attentionTotal({0, 0, std::nullopt}, 0), 0);
    // Each negative count is taken as 0 before adding: 0 + 2 + 0 = 2. A plain sum would give -2.
    EXPECT_EQ(attentionTotal({-3, 2, std::nullopt}, -1), 2);
}

// A wake fan-out that counts its handlers.
class CountingWakes final : public WakeSubscribing
{
public:
    // Hands the callback to a real wake center, so wakeAll in a test reaches the store as it would
    // in the program.
    QUuid subscribe(std::function<void()> callback) override { return center.subscribe(callback); }
    // Counts the call before passing it on, which lets a test see that the store gave its
    // subscription back.
    void unsubscribe(const QUuid &token) override
    {
        ++removed;
        center.unsubscribe(token);
    }
    RealtimeWakeCenter center;
    int removed = 0;
};

// Keeps the counts in the order they were set, repeats included, so tests can check the first and
// the latest value.
class RecordingBadge final : public AttentionBadge
{
public:
    void setCount(int count) override { counts.append(count); }
    QList<int> counts;
};

class NeedsYouStoreTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(standIn.cloud); }

    LocalCloud::CloudState &state() { return standIn.cloud->state(); }
    QString eventsPath(const QString &ws) const
    {
        return QStringLiteral("/api/workspaces/") + ws + QStringLiteral("/events");
    }
    // Number of event reads the cloud has received for `ws`. The tests use it as the count of
    // refreshes that were started.
    int eventReads(const QString &ws) const
    {
        return standIn.cloud->countReceived("GET", eventsPath(ws));
    }
    // Puts the question directly into the cloud's event log, so it adds nothing to the requests
    // the tests count.
    void askThePerson(const QString &ws, const QString &requestId)
    {
        state().area<LocalCloud::EventLog>().injectAsAgent(
            state(), ws, "codex", "agent.message", "agent.message",
            QJsonDocument::fromJson(QStringLiteral(R"({"decision_request":{"id":"%1",)"
                                                   R"("question":"Ship?","to":"human",)"
                                                   R"("options":[{"label":"A"},{"label":"B"}]}})")
                                        .arg(requestId)
                                        .toUtf8())
                .object());
    }
    void blockACard(const QString &ws, const QString &title)
    {
        auto &board = state().area<LocalCloud::TaskBoard>();
        const QString id = board.create(state(), ws, title, title, "codex")
                               .value(QStringLiteral("id"))
                               .toString();
        // The card is claimed before it is blocked, both by the same agent. Each step is asserted
        // because a card that never became blocked would make later counts misleading.
        ASSERT_TRUE(board.act(state(), ws, id, "claim", "codex", {}).task);
        ASSERT_TRUE(board.act(state(), ws, id, "block", "codex", {{"reason", "needs a key"}}).task);
    }
    // Starts on `ws` and waits for its first refresh.
    void startOn(const QString &ws)
    {
        int ended = 0;
        // Connected before start, so the end of the first refresh can't be missed.
        const auto connection
            = QObject::connect(&store, &NeedsYouStore::refreshEnded, [&ended] { ++ended; });
        store.start(standIn.client.get(), ws);
        EXPECT_TRUE(waitUntil([&] { return ended > 0; }, 30s));
        // `ended` is a local captured by reference. Without this, a later refresh would write to
        // it after the function has returned.
        QObject::disconnect(connection);
    }

    TestSupport::StandInClient standIn;
    CountingWakes wakes;
    // What the store's callback returns for the known agents. Left empty, it filters no question
    // out.
    std::optional<QSet<QString>> known;
    // Declared last because it is built from the wakes, the clock and `known`, and so it is also
    // destroyed before them.
    NeedsYouStore store {wakes, standIn.clock, [this] { return known; }};
};

TEST_F(NeedsYouStoreTest, WithEitherArgumentMissingItStaysStoppedAndAsksNothing)
{
    int changes = 0;
    QObject::connect(&store, &NeedsYouStore::needsYouChanged, [&changes] { ++changes; });
    store.start(standIn.client.get(), std::nullopt);
    store.start(nullptr, standIn.ws);
    EXPECT_FALSE(store.isRunning());
    EXPECT_EQ(changes, 2) << "every start publishes the zero summary";
    EXPECT_EQ(store.needsYou(), JournalNeedsYou {});
    // Gives the event loop time to send a request, so the zero below means none was made rather
    // than none yet.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(eventReads(standIn.ws), 0);
    // No one is waiting on the clock, so no poll has been scheduled.
    EXPECT_EQ(standIn.clock.pendingSleepers(), 0);
}

TEST_F(NeedsYouStoreTest, AQuestionTwoBlockedCardsAndAWaitingPaneShowFourOnTheBadge)
{
    askThePerson(standIn.ws, "r1");
    blockACard(standIn.ws, "Deploy");
    blockACard(standIn.ws, "Rotate keys");
    TerminalAttentionCenter attention([] { return true; });
    RecordingBadge badge;
    // Bound before the store starts, and the badge gets the current total at once, which is 0.
    bindAttentionSummary(store, attention, badge);
    EXPECT_EQ(badge.counts, QList<int> {0});

    startOn(standIn.ws);
    EXPECT_EQ(store.needsYou().questionsWaiting, 1);
    EXPECT_EQ(store.needsYou().cardsBlocked, 2);
    EXPECT_TRUE(store.needsYou().oldestBlockedAt.has_value());
    attention.update("pane-1", true);
    ASSERT_FALSE(badge.counts.isEmpty());
    // One question, two blocked cards and one waiting pane: 1 + 2 + 1 = 4.
    EXPECT_EQ(badge.counts.last(), 4);
    EXPECT_EQ(standIn.cloud->countReceived("GET", "/api/workspaces/" + standIn.ws + "/tasks"), 1);

    // The next poll finds the same: nothing is published.
    int changes = 0;
    // Connected after the first refresh has published, so it counts later changes alone.
    QObject::connect(&store, &NeedsYouStore::needsYouChanged, [&changes] { ++changes; });
    int ended = 0;
    QObject::connect(&store, &NeedsYouStore::refreshEnded, [&ended] { ++ended; });
    standIn.clock.advance(NeedsYouStore::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 30s));
    // Proves that the poll really read the events again. The zero changes below then mean the same
    // result was found, not that no poll ran.
    EXPECT_EQ(eventReads(standIn.ws), 2);
    EXPECT_EQ(changes, 0);

    // Stopping clears the count from the badge and the wake handler from the fan-out.
    store.start(nullptr, std::nullopt);
    // The store's share, 1 + 2 = 3, leaves the total of 4 when the store stops.
    EXPECT_EQ(badge.counts.last(), 1) << "the waiting pane alone";
    EXPECT_EQ(wakes.removed, 1);
}

TEST_F(NeedsYouStoreTest, BlockedCardsLargerThanAReplyAreCountedEveryOne)
{
    auto &board = state().area<LocalCloud::TaskBoard>();
    // A dozen cards of 3 MiB pass what one reply may weigh.
    for (int i = 0; i < 12; ++i) {
        const QString id = board
                               .create(state(), standIn.ws,
                                       {.title = QString("Card %1").arg(i),
                                        .summary = QString(3 * 1024 * 1024, u'x'),
                                        .source = "codex",
                                        .actorId = "codex"})
                               .value(QStringLiteral("id"))
                               .toString();
        ASSERT_TRUE(board.act(state(), standIn.ws, id, "claim", "codex", {}).task);
        ASSERT_TRUE(board.act(state(), standIn.ws, id, "block", "codex", {{"reason", "big"}}).task);
    }
    // 12 cards of 3 MiB make 36 MiB. If the limit were ever raised above that, one reply could
    // hold them all and the test would show nothing, so it stops here.
    ASSERT_GT(qint64(12) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);

    startOn(standIn.ws);
    EXPECT_EQ(store.needsYou().cardsBlocked, 12);
}

TEST_F(NeedsYouStoreTest, ABurstOfWakesRefreshesOnceTwoSecondsAfterTheLast)
{
    startOn(standIn.ws);
    ASSERT_EQ(eventReads(standIn.ws), 1);
    // The wakes come at 0, 500 and 1000 ms on the test clock. Each one restarts the two-second
    // wait.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            standIn.clock.advance(500ms);
        wakes.center.wakeAll();
    }
    // Brings the clock to 2999 ms, one short of two seconds after the last wake. A wait counted
    // from the first wake would have ended at 2000 ms.
    standIn.clock.advance(1999ms);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(eventReads(standIn.ws), 1);
    // Reaches 3000 ms, exactly 1000 + 2000, and the refresh starts.
    standIn.clock.advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return eventReads(standIn.ws) == 2; }, 30s));
    // Leaves real time for an extra refresh to show itself before the count is checked again.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(eventReads(standIn.ws), 2) << "one refresh for the three wakes";
}

TEST_F(NeedsYouStoreTest, AFailedEventsReadKeepsTheLastSummary)
{
    askThePerson(standIn.ws, "r1");
    startOn(standIn.ws);
    ASSERT_EQ(store.needsYou().questionsWaiting, 1);
    // Changes the cards after the first refresh, so a summary built from the tasks alone would be
    // visible as one blocked card.
    blockACard(standIn.ws, "Deploy");
    // Fails the events read and leaves the tasks read working.
    standIn.cloud->faults().add(
        LocalCloud::Fault::status(500, "internal", "down").on("GET", eventsPath(standIn.ws)));
    int ended = 0;
    QObject::connect(&store, &NeedsYouStore::refreshEnded, [&ended] { ++ended; });
    standIn.clock.advance(NeedsYouStore::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 30s));
    // The refresh ended, yet both numbers are those from before the failure: a summary is replaced
    // as a whole or not at all.
    EXPECT_EQ(store.needsYou().questionsWaiting, 1);
    EXPECT_EQ(store.needsYou().cardsBlocked, 0) << "the tasks read alone changes nothing";
}

TEST_F(NeedsYouStoreTest, ARefreshThatEndsAfterASwitchPublishesNothing)
{
    const QString other
        = state()
              .createWorkspace("Quiet", "quiet", LocalCloud::LocalCloudServer::developmentUser.id)
              .id;
    askThePerson(standIn.ws, "r1");
    blockACard(standIn.ws, "Deploy");
    // The first workspace's answer comes late, after the switch.
    standIn.cloud->faults().add(
        LocalCloud::Fault::delayed(300ms).on("GET", eventsPath(standIn.ws)));
    int ended = 0;
    QObject::connect(&store, &NeedsYouStore::refreshEnded, [&ended] { ++ended; });
    store.start(standIn.client.get(), standIn.ws);
    // Waits until the first workspace's request has reached the cloud. Switching sooner might mean
    // there was no late answer to discard.
    ASSERT_TRUE(waitUntil([&] { return eventReads(standIn.ws) == 1; }, 30s));

    QList<JournalNeedsYou> published;
    // Connected after the first start, so that start's own zero is not in the list.
    QObject::connect(&store, &NeedsYouStore::needsYouChanged,
                     [&] { published.append(store.needsYou()); });
    store.start(standIn.client.get(), other);
    ASSERT_TRUE(waitUntil([&] { return eventReads(other) == 1 && ended >= 1; }, 30s));
    // Longer than the 300 ms delay, so the late answer has time to arrive before the list is
    // checked.
    TestSupport::processEventsFor(500ms);
    // Had the late answer been used, a summary with one question and one blocked card would follow
    // the zero.
    EXPECT_EQ(published, QList<JournalNeedsYou> {JournalNeedsYou {}})
        << "only the switch's own zero";
    EXPECT_EQ(store.needsYou(), JournalNeedsYou {});
}

TEST(LauncherEntryBadge, SendsTheCountOnTheSessionBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    // A second connection listens, as a dock would.
    QDBusConnection dock
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher-entry-dock");
    ASSERT_TRUE(dock.isConnected());
    LauncherEntryListener listener;
    // Only this test's sender: other tests on the same session bus send badges too.
    ASSERT_TRUE(dock.connect(bus.baseService(), LauncherEntryBadge::objectPath,
                             LauncherEntryBadge::interfaceName, "Update", &listener,
                             SLOT(heard(QDBusMessage))));
    LauncherEntryBadge badge(bus);
    badge.setCount(3);
    badge.setCount(3);
    badge.setCount(0);
    // Waits for two updates, and the pause after it gives a third the chance to arrive. Checking
    // at once could miss a repeated send.
    EXPECT_TRUE(waitUntil([&] { return listener.updates.size() >= 2; }, 30s));
    TestSupport::processEventsFor(100ms);
    ASSERT_EQ(listener.updates.size(), 2) << "the same total twice is sent once";
    const QList<QVariant> first = listener.updates.at(0).arguments();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).toString(), LauncherEntryBadge::appURI);
    // A map inside a D-Bus message arrives still packed as a QDBusArgument, so qdbus_cast has to
    // unpack it.
    const QVariantMap shown = qdbus_cast<QVariantMap>(first.at(1));
    EXPECT_EQ(shown.value("count").toLongLong(), 3);
    EXPECT_TRUE(shown.value("count-visible").toBool());
    const QVariantMap cleared = qdbus_cast<QVariantMap>(listener.updates.at(1).arguments().at(1));
    // A total of 0 hides the number instead of showing a zero.
    EXPECT_FALSE(cleared.value("count-visible").toBool());
    // A connection made by connectToBus stays registered under its name until it is disconnected;
    // letting the local variable go is not enough.
    QDBusConnection::disconnectFromBus("launcher-entry-dock");
}

} // namespace needs_you_store_test
