// The conversation model over a scripted discussion service: scope loads and their stale
// results, the window, sending, deciding and the transcript warm-up.
#include "agents/live_state/agent_thinking_state.h"
#include "conversation_events.h"
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/transcript_cache.h"
#include "discussion/transcript_warm_up.h"
#include "discussion_doubles.h"
#include "manual_clock.h"
#include "quiet_neighbours.h"
#include "task_runner.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_view_model_test {

using ConversationEvents::agent;
using ConversationEvents::event;
using ConversationEvents::message;
using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Builds one event for each sequence number from first to last, both included, so numbered(3, 3)
// gives one event and a range that ends before it starts gives none. The ids follow from the
// numbers (seq 51 is "e51"), which lets a test ask hasSeen for an event without keeping it.
QList<CoordinationEvent> numbered(qint64 from, qint64 to, const QString &subject = {})
{
    QList<CoordinationEvent> events;
    for (qint64 seq = from; seq <= to; ++seq) {
        auto e = message("e" + QString::number(seq), seq, "agent.message", "codex", "hi");
        // Without a subject the event keeps what message() gave it. Tests of the lobby depend on
        // this difference, since the subject decides whether an event is shown there.
        if (!subject.isEmpty())
            e.subject_object_id = subject;
        events.append(e);
    }
    return events;
}

// `next` is the cursor the following poll starts after. The last two stay nullopt when a test
// wants the page to say nothing about older events.
EventListResult page(QList<CoordinationEvent> events, qint64 next,
                     std::optional<qint64> oldest = std::nullopt,
                     std::optional<bool> hasOlder = std::nullopt)
{
    return EventListResult {std::move(events), next, oldest, hasOlder};
}

// One recorded request: which scope was read, and whether the newest page, an older one or newer
// events were asked for.
struct Fetch
{
    DiscussionMode mode;
    EventPagePosition position;
};

// Pages come from the test's function, each after the delay the test set for its scope.
class ScriptedService final : public DiscussionServiceDouble
{
public:
    explicit ScriptedService(TestSupport::ManualClock &clock)
        : m_clock(clock)
    { }

    QCoro::Task<APIResult<EventListResult>> fetchEvents(QString, DiscussionMode mode,
                                                        EventPagePosition position) override
    {
        // Recorded before the wait, so a test can count a request while its page is still held
        // back by the clock.
        fetched.append({mode, position});
        // A scope without an entry gives a zero delay and is answered without suspending. A scope
        // with one stays open until the test advances the manual clock, which is how the tests
        // look at a half-finished load.
        const auto delay = delays.value(mode);
        if (delay.count() > 0)
            co_await m_clock.sleep(delay);
        // Looked up after the wait, so the page comes from the function set when the delay ends. A
        // test that set none gets an offline error instead of a call to an empty function.
        if (!pages)
            co_return APIError::offline();
        co_return pages(mode, position);
    }
    QCoro::Task<APIResult<CoordinationEvent>> postEvent(QString, QJsonObject body,
                                                        QString key) override
    {
        // Body and key are kept before the outcome is decided, so failed posts are recorded as
        // well; the test of repeated keys needs that.
        posted.append(body);
        postedKeys.append(key);
        if (!postReply)
            co_return APIError::server("boom", "Broken");
        co_return postReply(body);
    }
    QCoro::Task<PermissionDecisionResult> decidePermission(QString, QString, QString,
                                                           std::optional<QString>) override
    {
        // One prepared answer serves every call whatever the arguments, so a test sets `decision`
        // again before each step.
        co_return decision;
    }

    std::function<APIResult<EventListResult>(const DiscussionMode &, const EventPagePosition &)>
        pages;
    std::function<APIResult<CoordinationEvent>(const QJsonObject &)> postReply;
    PermissionDecisionResult decision;
    QHash<DiscussionMode, std::chrono::milliseconds> delays;
    QList<Fetch> fetched;
    QList<QJsonObject> posted;
    QStringList postedKeys;

private:
    // Held by reference, so the clock must outlive the service; the fixture declares it first.
    TestSupport::ManualClock &m_clock;
};

// Records the calls to begin and observeReply without passing them on to the base class. The
// methods it does not override, such as promote and markNotAnsweredBeforeQuit, keep their real
// behaviour, which the history tests build on.
struct RecordingArcs final : ReplyArcRegistry
{
    using ReplyArcRegistry::ReplyArcRegistry;
    QStringList begun;
    QHash<QString, QSet<QString>> responders;
    QStringList replies;
    void begin(const QString &eventId, const QString &, qint64, const QSet<QString> &named) override
    {
        begun << eventId;
        responders.insert(eventId, named);
    }
    void observeReply(const QString &, const QString &agentId, qint64, bool, bool,
                      const std::optional<QString> &, bool) override
    {
        replies << agentId;
    }
};

// Two separate lists, so a test can tell an agent marked as thinking from one whose thinking a
// reply ended.
struct RecordingThinking final : AgentThinkingState
{
    QStringList marked;
    QStringList ended;
    void begin(const QString &agentId) override { marked << agentId; }
    void end(const QString &agentId) override { ended << agentId; }
};

// Holds everything a conversation works with and builds the model itself on request, since many
// tests first fill the cache, the roster or the hooks. The tests then steer through the scripted
// service, the manual clock and the wake double.
class ConversationModel : public testing::Test
{
protected:
    ConversationContext context()
    {
        return {clock, clock, roster, wake, transcripts, milestone, neighbours};
    }

    // The default scope is the lobby, cached under "ws|general", and the default user is u1. Other
    // scopes are passed in by the test that needs them.
    std::unique_ptr<DiscussionViewModel> model(SendScope scope = {},
                                               std::optional<QString> user = QString("u1"))
    {
        return std::make_unique<DiscussionViewModel>(service, context(), "ws", std::move(scope),
                                                     std::move(user));
    }

    // Serves `events` to every newest page of every scope, nothing newer.
    void serve(const QList<CoordinationEvent> &events, std::optional<bool> hasOlder = {})
    {
        // The events are copied into the function, so the caller's list may be a temporary.
        service.pages = [events, hasOlder](const DiscussionMode &, const EventPagePosition &p) {
            // The newest page reports its last sequence number as the cursor, so events 1 to 3
            // give 3 and the next poll asks for what follows 3. Any other request gets an empty
            // page that repeats its own position, which keeps the cursor where it was.
            if (p.kind == EventPagePosition::Kind::Latest)
                return APIResult<EventListResult>(page(
                    events, events.isEmpty() ? 0 : events.last().seq,
                    events.isEmpty() ? std::nullopt : std::optional(events.first().seq), hasOlder));
            return APIResult<EventListResult>(page({}, p.seq));
        };
    }

    static QStringList ids(const QList<CoordinationEvent> &events)
    {
        QStringList list;
        for (const auto &e : events)
            list << e.id;
        return list;
    }

    // Members are built in the order they are declared and the service, the arcs and the quiet
    // neighbours all take this clock, so it has to stay ahead of them.
    TestSupport::ManualClock clock;
    ScriptedService service {clock};
    RosterListDouble roster;
    WakeDouble wake;
    DiscussionTranscriptCache transcripts;
    FirstMessageMilestone milestone;
    // What the registries heard; the rest of the neighbours keep nothing.
    RecordingArcs arcs {clock};
    RecordingThinking thinking;
    TestSupport::QuietNeighbours quietNeighbours {clock};
    // Built from three members above it, so it must stay below them. Tests replace single hooks on
    // it before they build the model.
    ConversationNeighbours neighbours = quietNeighbours.over(arcs, thinking);
};

TEST_F(ConversationModel, ACachedScopeShowsAtOnceAndIsThenReplaced)
{
    // The cached window holds two events with cursor 2, oldest event 1 and older events to come.
    // The server's page will hold three, so the test can tell which of the two is on show.
    transcripts.store(numbered(1, 2, "room"), 2, 1, true, "ws|obj:room");
    service.delays[DiscussionMode::object("room")] = 100ms;
    serve(numbered(1, 3, "room"));
    auto conversation = model({DiscussionMode::object("room")});
    bool done = false;
    // runTask would wait for the load to finish, and it cannot finish until the clock moves.
    // Connecting a callback instead leaves the test free to look at the state in between.
    QCoro::connect(conversation->load(), conversation.get(), [&] { done = true; });
    EXPECT_EQ(conversation->phase(), DiscussionViewModel::Phase::ready());
    EXPECT_EQ(ids(conversation->events()), QStringList({"e1", "e2"}));
    EXPECT_TRUE(conversation->hasOlder());
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(ids(conversation->events()), QStringList({"e1", "e2", "e3"}));
    // The page that arrives goes to the cache as well as to the screen, so the stored cursor moves
    // from 2 to 3.
    EXPECT_EQ(transcripts.entry("ws|obj:room")->cursor, 3);
    EXPECT_TRUE(conversation->isPolling());
}

// The slow scope has a page of five events due after 200 ms, and the fast one a page of two at
// once. The load for the slow scope ends last, so without a check of the scope it would overwrite
// the newer conversation with five foreign events.
TEST_F(ConversationModel, TwoQuickRetargetsDropTheFirstScopesPage)
{
    service.delays[DiscussionMode::object("slow")] = 200ms;
    service.pages = [](const DiscussionMode &mode, const EventPagePosition &p) {
        const QString id = *mode.scopeId();
        if (p.kind != EventPagePosition::Kind::Latest)
            return APIResult<EventListResult>(page({}, p.seq));
        return APIResult<EventListResult>(page(numbered(1, id == "slow" ? 5 : 2, id), 9));
    };
    auto conversation = model({DiscussionMode::object("slow")});
    bool first = false;
    bool second = false;
    QCoro::connect(conversation->load(), conversation.get(), [&] { first = true; });
    conversation->setScope({DiscussionMode::object("fast")});
    QCoro::connect(conversation->load(), conversation.get(), [&] { second = true; });
    // The second load has to be finished before the clock moves; that order is what makes the
    // first page arrive late.
    ASSERT_TRUE(waitUntil([&] { return second; }));
    clock.advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(conversation->events().size(), 2);
    EXPECT_EQ(conversation->events().first().subject_object_id, "fast");
    EXPECT_FALSE(transcripts.entry("ws|obj:slow")) << "the dropped page is not cached either";
    EXPECT_TRUE(transcripts.entry("ws|obj:fast"));
}

// With nothing cached for the new scope, the three events of the old one stay on show until the
// new page is there. switchingScope tells the two states apart, as the event list alone would not.
TEST_F(ConversationModel, ACacheMissKeepsTheShownWindowWhileSwitching)
{
    serve(numbered(1, 3, "a"));
    auto conversation = model({DiscussionMode::object("a")});
    ASSERT_TRUE(runTask(conversation->load()));
    service.delays[DiscussionMode::object("b")] = 100ms;
    conversation->setScope({DiscussionMode::object("b")});
    bool done = false;
    QCoro::connect(conversation->load(), conversation.get(), [&] { done = true; });
    EXPECT_TRUE(conversation->switchingScope());
    EXPECT_EQ(conversation->events().size(), 3);
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(conversation->switchingScope());
}

// A cancelled read is not a failure to report: the phase stays at loading and no polling starts.
// Loading again on the same model with a real error then moves it to failed.
TEST_F(ConversationModel, AFailedPageIsShownButACancelledOneChangesNothing)
{
    service.pages = [](const DiscussionMode &, const EventPagePosition &) {
        return APIResult<EventListResult>(APIError::cancelled());
    };
    auto conversation = model();
    // Asserts that the task came to an end. Whether a page was loaded shows in the phase, not in
    // this result.
    ASSERT_TRUE(runTask(conversation->load()));
    EXPECT_EQ(conversation->phase(), DiscussionViewModel::Phase::loading());
    EXPECT_FALSE(conversation->isPolling());
    service.pages = [](const DiscussionMode &, const EventPagePosition &) {
        return APIResult<EventListResult>(APIError::offline());
    };
    ASSERT_TRUE(runTask(conversation->load()));
    EXPECT_EQ(conversation->phase(),
              DiscussionViewModel::Phase::failed(QString::fromUtf8(
                  "You're offline. Coordination needs the cloud — reconnect to act.")));
}

TEST_F(ConversationModel, AnEmptyPageLeavesNoOlderPageToLoad)
{
    serve({});
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    // The oldest sequence number of 0 stands for having no event to page back from, so loadOlder
    // gives nullopt without asking the service.
    EXPECT_EQ(conversation->oldestSeq(), 0);
    EXPECT_EQ(*runTask(conversation->loadOlder()), std::nullopt);
    EXPECT_EQ(service.fetched.size(), 2) << "the newest page and the first poll, no older page";
}

// Events 3 to 5 belong to a discussion or a direct message, so the lobby leaves them out. They
// still count as seen and move the cursor, whether they come with the newest page (3 and 4) or
// with a poll (5).
TEST_F(ConversationModel, TheLobbyLeavesOutDiscussionTrafficYetMarksItSeen)
{
    QList<CoordinationEvent> newest = numbered(1, 2);
    newest += numbered(3, 3, "disc_launch");
    newest += numbered(4, 4, "dm_codex");
    QList<CoordinationEvent> newer = numbered(5, 5, "disc_launch");
    service.pages = [&](const DiscussionMode &, const EventPagePosition &p) {
        if (p.kind == EventPagePosition::Kind::Latest)
            return APIResult<EventListResult>(page(newest, 4, 1));
        // The poll from cursor 4 receives event 5, and the one from 5 receives nothing, so the
        // loop settles at cursor 5.
        return APIResult<EventListResult>(page(p.seq < 5 ? newer : QList<CoordinationEvent>(), 5));
    };
    auto conversation = model({DiscussionMode::workspace()});
    ASSERT_TRUE(runTask(conversation->load()));
    // Finishing the load does not mean the first poll has been answered, so the test waits for the
    // cursor that event 5 brings.
    ASSERT_TRUE(waitUntil([&] { return conversation->cursor() == 5; }));
    EXPECT_EQ(ids(conversation->events()), QStringList({"e1", "e2"}));
    for (const char *id : {"e3", "e4", "e5"})
        EXPECT_TRUE(conversation->hasSeen(id)) << id;
}

// The window starts at 51 to 100 and the older page holds 1 to 50. The anchor returned is e51, the
// event that stood at the top before the older ones went in above it.
TEST_F(ConversationModel, OlderPagesPrependAndReturnTheAnchor)
{
    service.pages = [](const DiscussionMode &, const EventPagePosition &p) {
        switch (p.kind) {
        case EventPagePosition::Kind::Latest:
            return APIResult<EventListResult>(page(numbered(51, 100), 100, 51, true));
        case EventPagePosition::Kind::Before:
            return APIResult<EventListResult>(page(numbered(1, 50), 100, 1, false));
        case EventPagePosition::Kind::After:
            break;
        }
        return APIResult<EventListResult>(page({}, p.seq));
    };
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    EXPECT_EQ(*runTask(conversation->loadOlder()), std::optional<QString>("e51"));
    EXPECT_EQ(conversation->events().size(), 100);
    EXPECT_EQ(conversation->pagedOlderCount(), 50);
    // The older page itself said that nothing precedes it, and that replaces the true which the
    // newest page had given.
    EXPECT_FALSE(conversation->hasOlder());
    EXPECT_EQ(conversation->oldestSeq(), 1);
}

// How many events are loaded, whether the reader follows the newest end, whether the trim is
// forced, and how many events must be left.
struct TrimCase
{
    const char *name;
    int count;
    bool following;
    bool force;
    int kept;
};

class TrimWindowTest
    : public ConversationModel
    , public testing::WithParamInterface<TrimCase>
{
};

TEST_P(TrimWindowTest, KeepsBetweenFiftyAndTwoHundredFifty)
{
    const TrimCase &c = GetParam();
    service.pages = [c](const DiscussionMode &, const EventPagePosition &p) {
        if (p.kind == EventPagePosition::Kind::Latest)
            return APIResult<EventListResult>(page(numbered(1, c.count), c.count, 1, false));
        return APIResult<EventListResult>(page({}, p.seq));
    };
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    // Set before the trim, because the number of events allowed to stay depends on whether the
    // reader is at the newest end.
    conversation->setFollowingTail(c.following);
    conversation->trimWindow(c.force);
    EXPECT_EQ(conversation->events().size(), c.kept);
    // Cutting events has to keep three things in step. The page said there was nothing older, but
    // now there is; the oldest number moves to the first event kept; and the ids that were cut are
    // forgotten, or a later page could not bring them back.
    if (c.kept < c.count) {
        EXPECT_TRUE(conversation->hasOlder());
        EXPECT_EQ(conversation->oldestSeq(), conversation->events().first().seq);
        EXPECT_FALSE(conversation->hasSeen("e1"));
    }
}

// A reader who scrolled back keeps 120 events, as that is within 150, while 151 is one too many
// and falls to 50. At the newest end 51 already falls to 50. A forced trim at exactly 50 removes
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TrimWindowTest,
                         testing::Values(TrimCase {"ScrolledBackKeepsUpTo150", 120, false, false,
                                                   120},
                                         TrimCase {"ScrolledBackPast150", 151, false, false, 50},
                                         TrimCase {"FollowingTail", 51, true, false, 50},
                                         TrimCase {"ForcedAtTheLimit", 50, false, true, 50}),
                         [](const auto &info) { return std::string(info.param.name); });

// The window starts at 351 to 400 and each older page adds 50. After four pages it holds 151 to
// 400, exactly 250. The fifth brings 101 to 150 and makes 300, so the newest 50 are cut and 101 to
// 350 remain.
TEST_F(ConversationModel, PagedOlderEventsWidenTheWindowUpToTwoHundredFifty)
{
    qint64 before = 0;
    service.pages = [&before](const DiscussionMode &, const EventPagePosition &p) {
        if (p.kind == EventPagePosition::Kind::Latest)
            return APIResult<EventListResult>(page(numbered(351, 400), 400, 351, true));
        if (p.kind == EventPagePosition::Kind::Before) {
            before = p.seq;
            return APIResult<EventListResult>(
                page(numbered(p.seq - 50, p.seq - 1), 400, p.seq - 50, p.seq - 50 > 1));
        }
        return APIResult<EventListResult>(page({}, p.seq));
    };
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(runTask(conversation->loadOlder()));
    // 300 events paged in widen the window to 250: the newest were cut and are to be fetched.
    EXPECT_EQ(conversation->events().size(), 250);
    EXPECT_EQ(conversation->events().first().seq, 101);
    EXPECT_TRUE(conversation->hasNewer());
    EXPECT_EQ(conversation->pagedOlderCount(), 250);
    // The last older request asked for events before 151, which shows that every page continued
    // from the oldest event held.
    EXPECT_EQ(before, 151);
    EXPECT_FALSE(conversation->hasSeen("e400"));

    // The count of older events is what widened the window. Once it is reset, the forced trim goes
    // back to 50, and because events are cut at the old end there are older ones to load again.
    conversation->resetPagedOlderCount();
    conversation->trimWindow(true);
    EXPECT_EQ(conversation->events().size(), 50);
    EXPECT_TRUE(conversation->hasOlder());
}

TEST_F(ConversationModel, SendPostsThePersonsMessageOnceEvenWhenThePollHadIt)
{
    const auto created = [](const QString &id, qint64 seq) {
        return event(id, seq, "human.message", "manual", R"({"text":"hi"})", "u1");
    };
    // An agent has to be in the workspace for the sent message to begin a reply arc; with nobody
    // to answer it would begin none.
    roster.roster = {agent("codex", "Codex", "codex", true)};
    QList<CoordinationEvent> hooked;
    // Delivery hears of the message before the feed redraws with it.
    QStringList shownWhenHooked;
    // Declared ahead of the hook because the hook captures it by reference and reads it while the
    // send is running. It is filled in below, before anything is sent.
    std::unique_ptr<DiscussionViewModel> conversation;
    neighbours.humanMessagePostedHook = [&](const CoordinationEvent &e) {
        hooked << e;
        shownWhenHooked = ids(conversation->events());
    };
    serve(numbered(1, 2));
    service.postReply
        = [&](const QJsonObject &) { return APIResult<CoordinationEvent>(created("m3", 3)); };
    conversation = model({DiscussionMode::object("room")});
    ASSERT_TRUE(runTask(conversation->load()));
    EXPECT_TRUE(*runTask(conversation->send("  hi  ", {"codex"}, {})));
    // The message returned by the post is appended straight away and the cursor moves to its
    // number, 3, without waiting for a poll to bring it.
    EXPECT_EQ(ids(conversation->events()), QStringList({"e1", "e2", "m3"}));
    EXPECT_EQ(conversation->cursor(), 3);
    EXPECT_EQ(arcs.begun, QStringList({"m3"}));
    EXPECT_EQ(hooked.size(), 1);
    // The hook saw e1 and e2 but not m3, which proves that delivery was told before the message
    // entered the feed.
    EXPECT_EQ(shownWhenHooked, QStringList({"e1", "e2"}));
    EXPECT_EQ(milestone.anchor(), (FirstMessageMilestone::SendAnchor {"ws", 3}));
    EXPECT_FALSE(conversation->sending());

    // The poll brought the next message first: the send does not append it again.
    service.pages = [&](const DiscussionMode &, const EventPagePosition &p) {
        if (p.kind == EventPagePosition::Kind::After && p.seq < 4)
            return APIResult<EventListResult>(page({created("m4", 4)}, 4));
        return APIResult<EventListResult>(page({}, std::max<qint64>(p.seq, 4)));
    };
    // Cuts short the wait between two polls, so m4 arrives without the clock moving.
    wake.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return conversation->hasSeen("m4"); }));
    service.postReply
        = [&](const QJsonObject &) { return APIResult<CoordinationEvent>(created("m4", 4)); };
    // The post answers with m4, which the poll has already added. The send still counts as a
    // success, and the id keeps the message from appearing twice.
    EXPECT_TRUE(*runTask(conversation->send("again", {"codex"}, {})));
    EXPECT_EQ(ids(conversation->events()), QStringList({"e1", "e2", "m3", "m4"}));
}

// Blank text alone is refused before anything reaches the service. The same text with an
// attachment goes out, so it is the message as a whole that must not be empty.
TEST_F(ConversationModel, SendRefusesBlankTextWithoutAttachmentsAndPostsTheBody)
{
    serve({});
    service.postReply = [](const QJsonObject &) {
        return APIResult<CoordinationEvent>(event("m", 1, "human.message", "manual"));
    };
    // Sets a room, a board and a task together to see which of them reach the payload: room_id is
    // expected to be "board-1", so the board goes ahead of the room when both are present.
    SendScope scope {DiscussionMode::discussion("disc_1"),
                     QString("Launch"),
                     {},
                     true,
                     QString("room-1"),
                     QString("board-1"),
                     QString("task-1"),
                     {}};
    auto conversation = model(scope);
    EXPECT_FALSE(*runTask(conversation->send("   ", {"codex"}, {})));
    EXPECT_TRUE(service.posted.isEmpty());
    const ArtifactRef file {"obj", "a.txt", "text/plain", 3, "file"};
    const DecisionAnswer answer {"r1", "go", "Go", {}};
    EXPECT_TRUE(*runTask(conversation->send("   ", {"codex"}, {file}, answer)));
    ASSERT_EQ(service.posted.size(), 1);
    // Compares the whole body, so an extra key fails the test as surely as a missing one. The last
    // field of the decision answer is left empty and has no key in the payload.
    const QJsonObject expected {
        {"topic", "agent.message"},
        {"type", "human.message"},
        {"subject_object_id", "disc_1"},
        {"payload",
         QJsonObject {{"text", ""},
                      {"mentions", QJsonArray {"codex"}},
                      {"attachments", QJsonArray {file.payloadObject()}},
                      {"discussion_name", "Launch"},
                      {"room_id", "board-1"},
                      {"task_id", "task-1"},
                      {"decision_answer",
                       QJsonObject {{"request_id", "r1"}, {"option_id", "go"}, {"label", "Go"}}}}}};
    EXPECT_EQ(service.posted.first(), expected);
}

// A post that failed may still have been taken: sent again with the same body it goes under its
// first key, so the workspace keeps it once; another body, or the same words after the first
// was taken, goes under a key of its own.
TEST_F(ConversationModel, AFailedPostSentAgainGoesUnderItsFirstKey)
{
    serve({});
    // No reply is set yet, so the service fails each post after recording it. Posts 0 to 2 fail
    // this way; posts 3 and 4 are accepted.
    auto conversation = model(SendScope {});
    EXPECT_FALSE(*runTask(conversation->send("Ship it", {"codex"}, {})));
    EXPECT_FALSE(*runTask(conversation->send("Ship it", {"codex"}, {})));
    EXPECT_FALSE(*runTask(conversation->send("Ship it now", {"codex"}, {})));
    service.postReply = [](const QJsonObject &) {
        return APIResult<CoordinationEvent>(event("m", 1, "human.message", "manual"));
    };
    EXPECT_TRUE(*runTask(conversation->send("Ship it", {"codex"}, {})));
    EXPECT_TRUE(*runTask(conversation->send("Ship it", {"codex"}, {})));
    ASSERT_EQ(service.postedKeys.size(), 5);
    for (const QString &key : service.postedKeys)
        EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(service.postedKeys[1], service.postedKeys[0]);
    EXPECT_NE(service.postedKeys[2], service.postedKeys[0]);
    // Another body failed in between and the first text still finds its first key, so keys are
    // remembered by body and not just for the latest failure.
    EXPECT_EQ(service.postedKeys[3], service.postedKeys[0]);
    EXPECT_NE(service.postedKeys[4], service.postedKeys[0]) << "taken: the same words are new";
}

// One question of whom a message is addressed to: the mentions the person gave, the scope with its
// coordinators, whether the room overrides have arrived, the seats of the room's team, and the ids
// expected in the end.
struct MentionCase
{
    const char *name;
    SendScope scope;
    WorkspaceCoordinator coordinator;
    bool overridesResolved;
    QStringList given;
    QStringList seated;
    QStringList expected;
};

class MessageMentionsTest : public testing::TestWithParam<MentionCase>
{
};

TEST_P(MessageMentionsTest, PicksTheAddressees)
{
    // Each agent plays a part through its kind. "coord" is accepted as coordinator; "far" is of
    // kind remote and is passed over for "all"; "model" may be mentioned by hand but is not taken
    // as coordinator.
    const QList<DiscussionAgent> agents {agent("coord", "Coordinator", "claude"),
                                         agent("model", "Model", "openai"),
                                         agent("far", "Far", "remote", true)};
    const MentionCase &c = GetParam();
    EXPECT_EQ(
        messageMentions(c.given, c.scope, c.coordinator, c.overridesResolved, agents, c.seated),
        c.expected);
}

// A room scope in which everything but the coordinator is fixed. Setting that field by name spares
// the callers the long positional list.
SendScope inRoom(std::optional<QString> roomCoordinator = {})
{
    SendScope scope {DiscussionMode::object("room"), {}, {}, false, QString("room"), {}, {}, {}};
    scope.roomCoordinatorAgentId = std::move(roomCoordinator);
    return scope;
}

// `resolved` tells whether the discussion's coordinator is settled. The same coordinator "model"
// gives no mention while it is false and "all" once it is true.
SendScope inDiscussion(std::optional<QString> coordinator, bool resolved)
{
    return {
        DiscussionMode::discussion("disc_1"), {}, std::move(coordinator), resolved, {}, {}, {}, {}};
}

// Not knowing yet differs from knowing there is none: an unknown lobby coordinator gives an empty
// list, a known absence gives "all". A room whose overrides have not arrived also gives an empty
// list, although its coordinator and two seats are there. In a room "all" becomes the seats,
// matched without regard to case. "all" with "CLAUDE-code" over the seats codex and claude gives
// those two once each, because the explicit name counts as the seat claude.
INSTANTIATE_TEST_SUITE_P(Cases, MessageMentionsTest,
                         testing::Values(MentionCase {"GivenMentionsStay",
                                                      SendScope {},
                                                      WorkspaceCoordinator::unknown(),
                                                      true,
                                                      {"model"},
                                                      {},
                                                      {"model"}},
                                         MentionCase {"LobbyWorkspaceCoordinator",
                                                      SendScope {},
                                                      WorkspaceCoordinator::agent("coord"),
                                                      true,
                                                      {},
                                                      {},
                                                      {"coord"}},
                                         MentionCase {"LobbyNoCoordinator",
                                                      SendScope {},
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {},
                                                      {"all"}},
                                         MentionCase {"LobbyCoordinatorNotKnownYet",
                                                      SendScope {},
                                                      WorkspaceCoordinator::unknown(),
                                                      true,
                                                      {},
                                                      {},
                                                      {}},
                                         MentionCase {"LobbyUnreachableCoordinator",
                                                      SendScope {},
                                                      WorkspaceCoordinator::agent("far"),
                                                      true,
                                                      {},
                                                      {},
                                                      {"all"}},
                                         MentionCase {"DiscussionCoordinator",
                                                      inDiscussion(QString("coord"), false),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {},
                                                      {"coord"}},
                                         MentionCase {"DiscussionUnresolved",
                                                      inDiscussion(QString("model"), false),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {},
                                                      {}},
                                         MentionCase {"DiscussionResolved",
                                                      inDiscussion(QString("model"), true),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {},
                                                      {"all"}},
                                         MentionCase {"RoomBeforeOverridesArrive",
                                                      inRoom(QString("coord")),
                                                      WorkspaceCoordinator::agent("coord"),
                                                      false,
                                                      {},
                                                      {"a", "b"},
                                                      {}},
                                         MentionCase {"RoomOverride",
                                                      inRoom(QString("coord")),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {},
                                                      {"coord"}},
                                         MentionCase {"RoomAllExpandsToSeats",
                                                      inRoom(),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {"All"},
                                                      {"codex-mcp", "claude"},
                                                      {"codex-mcp", "claude"}},
                                         MentionCase {"RoomAllWithAnExplicitSeat",
                                                      inRoom(),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {"all", "CLAUDE-code"},
                                                      {"codex", "claude"},
                                                      {"codex", "claude"}},
                                         MentionCase {"RoomFallbackExpands",
                                                      inRoom(),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {"codex"},
                                                      {"codex"}},
                                         // A room without a team has nobody "@all" reaches
                                         // there: another room's team is not its own.
                                         MentionCase {"RoomWithoutATeamFallsBackToNobody",
                                                      inRoom(),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {},
                                                      {},
                                                      {}},
                                         MentionCase {"RoomWithoutATeamKeepsAnAskedAll",
                                                      inRoom(),
                                                      WorkspaceCoordinator::none(),
                                                      true,
                                                      {"all"},
                                                      {},
                                                      {"all"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The newest page holds 201 to 250. The older page adds 250 events at once, making 300, so the
// newest 50 are cut and the window ends at 200. Appending the sent message, number 251, would
// leave a silent gap after 200, so the send loads the newest page again instead.
TEST_F(ConversationModel, ASendWhileNewerEventsAreCutOffLoadsTheNewestPage)
{
    qint64 newestLoads = 0;
    service.pages = [&](const DiscussionMode &, const EventPagePosition &p) {
        if (p.kind == EventPagePosition::Kind::Latest) {
            ++newestLoads;
            return APIResult<EventListResult>(page(numbered(201, 250), 250, 201, true));
        }
        // Before 201 this runs from -49 to 200. The odd numbers do not matter; the page only has
        // to be large enough to push the window over its limit in one step.
        if (p.kind == EventPagePosition::Kind::Before)
            return APIResult<EventListResult>(
                page(numbered(p.seq - 250, p.seq - 1), 250, 1, false));
        return APIResult<EventListResult>(page({}, 250));
    };
    service.postReply = [](const QJsonObject &) {
        return APIResult<CoordinationEvent>(event("m", 251, "human.message", "manual"));
    };
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    ASSERT_TRUE(runTask(conversation->loadOlder()));
    ASSERT_TRUE(conversation->hasNewer());
    EXPECT_TRUE(*runTask(conversation->send("hi", {"x"}, {})));
    EXPECT_EQ(newestLoads, 2);
    EXPECT_FALSE(conversation->hasNewer());
    EXPECT_EQ(conversation->pagedOlderCount(), 0);
    // The scripted newest page does not include the sent message, so its absence proves that the
    // window came from the reload and that nothing was appended by hand.
    EXPECT_FALSE(conversation->hasSeen("m"));
}

// An expired request can no longer be decided, so it counts as settled and returns true, but
// delivery must not hear of a decision that was not recorded. A recorded one is passed on, and a
// failed one returns false.
TEST_F(ConversationModel, DecisionsThatExpiredSettleWithoutReachingDelivery)
{
    QStringList delivered;
    neighbours.permissionDecidedHook = [&delivered](const QString &id) { delivered << id; };
    auto conversation = model();
    service.decision
        = {PermissionDecisionOutcome::Expired, {}, APIError::server("expired", "Late")};
    EXPECT_TRUE(*runTask(conversation->decidePermission("p1", "approve", {})));
    EXPECT_TRUE(delivered.isEmpty());
    service.decision = {PermissionDecisionOutcome::Recorded, {}, {}};
    // The variant that returns the outcome takes the same road to delivery as the one that returns
    // a bool.
    EXPECT_EQ(runTask(conversation->decidePermissionWithOutcome("p2", "deny", {}))->outcome,
              PermissionDecisionOutcome::Recorded);
    EXPECT_EQ(delivered, QStringList({"p2"}));
    service.decision = {PermissionDecisionOutcome::Failed, {}, APIError::offline()};
    EXPECT_FALSE(*runTask(conversation->decidePermission("p3", "deny", {})));
}

// The roster calls the agent CLAUDE-MCP and its coordinator claude. Keeping the name under the
// client id claude lets both refer to the same agent.
TEST_F(ConversationModel, RosterNamesAreKeptUnderTheirClientId)
{
    roster.roster = {agent("CLAUDE-MCP", "Ada", "claude")};
    roster.workspaceCoordinator = WorkspaceCoordinator::agent("claude");
    auto conversation = model();
    conversation->syncAgentsFromRoster();
    conversation->syncRosterCoordinator();
    EXPECT_EQ(conversation->knownAgentNames().value("claude"), "Ada");
    EXPECT_EQ(conversation->rosterCoordinatorId(), "claude");
    const qint64 version = conversation->agentsVersion();
    // Syncing an unchanged roster must not raise the version, so whoever compares versions sees no
    // change where there is none.
    conversation->syncAgentsFromRoster();
    EXPECT_EQ(conversation->agentsVersion(), version);
}

TEST_F(ConversationModel, RecipientsOfASendAreMarkedThinkingWhenTheyCanAnswer)
{
    // Kinds such as openai count as able to answer only through this check, so gpt is marked
    // because of it.
    neighbours.isProviderKind = [](const QString &kind) { return kind == "openai"; };
    roster.roster = {agent("codex", "Codex", "codex", true), agent("gpt", "GPT", "openai", true),
                     agent("llama", "Llama", "ollama-local", true),
                     agent("sleepy", "Sleepy", "claude", false)};
    auto conversation = model();
    conversation->syncAgentsFromRoster();
    // "ALL" reaches four agents and marks two: llama is left out for its ollama kind and sleepy
    // because it is not online.
    conversation->markRecipientsThinking({"ALL"});
    EXPECT_EQ(thinking.marked, QStringList({"codex", "gpt"}));
    thinking.marked.clear();
    // Naming an agent does not lift those conditions, and human is no agent at all. GPT is matched
    // to the roster's gpt without regard to case but marked as it was written.
    conversation->markRecipientsThinking({"sleepy", "llama", "human", "GPT"});
    EXPECT_EQ(thinking.marked, QStringList({"GPT"}));
}

TEST_F(ConversationModel, PollsAtOnceThenEveryFiveSecondsAndAWakeCutsTheWaitShort)
{
    serve(numbered(1, 1));
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    // Counts only the requests for newer events, so the first load of the newest page does not
    // count as a poll.
    const auto polls = [&] {
        return std::count_if(service.fetched.cbegin(), service.fetched.cend(), [](const Fetch &f) {
            return f.position.kind == EventPagePosition::Kind::After;
        });
    };
    // Waits for the sleeper as well as the poll. If the clock moved before the loop had gone to
    // sleep, the five seconds would start afterwards and the next poll would not come.
    ASSERT_TRUE(waitUntil([&] { return polls() == 1 && clock.pendingSleepers() == 1; }));
    EXPECT_EQ(clock.sleepRequests().last(), DiscussionViewModel::pollInterval);
    // One millisecond short of the interval brings no poll, and the one that follows does, which
    // pins the interval at exactly five seconds.
    clock.advance(4999ms);
    EXPECT_EQ(polls(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return polls() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    // The clock stands still here, so the third poll can come only from the wake.
    wake.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return polls() == 3; }));

    // A second start keeps one loop and one registration.
    conversation->startPolling(conversation->generation());
    // Starting again polls at once, hence the fourth poll. A single sleeper and a single callback
    // show that the earlier loop ended instead of running beside the new one.
    ASSERT_TRUE(waitUntil([&] { return polls() == 4 && clock.pendingSleepers() == 1; }));
    EXPECT_EQ(wake.callbacks.size(), 1);

    conversation->stopPolling();
    EXPECT_TRUE(wake.callbacks.isEmpty());
    // The sleeping loop has to leave its wait when it is stopped, not at the end of the interval.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 0; }));
    clock.advance(60s);
    // A poll left over would need the event loop to show itself, so events are processed for a
    // moment before the count is checked again.
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(polls(), 4);
}

// The first poll, from cursor 0, brings an agent's reply and another person's message together.
// The reply ends the thinking of codex and is reported to the arcs; the message begins an arc that
// waits for the agent it mentions.
TEST_F(ConversationModel, PollsBringAgentRepliesToTheRegistries)
{
    roster.roster = {agent("codex", "Codex", "codex", true)};
    serve({});
    const auto reply = message("r1", 1, "agent.message", "codex", "done");
    service.pages = [&](const DiscussionMode &, const EventPagePosition &p) {
        if (p.kind == EventPagePosition::Kind::After && p.seq == 0)
            return APIResult<EventListResult>(
                page({reply,
                      event("h", 2, "human.message", "manual",
                            R"({"text":"@codex x","mentions":["codex"]})", "u2")},
                     2));
        // Answers the first load with an empty page as well, so both events come in by polling and
        // are treated as newly arrived, not as history.
        return APIResult<EventListResult>(page({}, std::max<qint64>(p.seq, 0)));
    };
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    ASSERT_TRUE(waitUntil([&] { return conversation->events().size() == 2; }));
    EXPECT_EQ(thinking.ended, QStringList({"codex"}));
    EXPECT_EQ(arcs.replies, QStringList({"codex"}));
    EXPECT_EQ(arcs.begun, QStringList({"h"}));
    EXPECT_EQ(arcs.responders.value("h"), QSet<QString>({"codex"}));
}

// A workspace without agents has nobody to answer the person: their messages start no reply
// arc, so none of them ever reads "No reply — needs you".
TEST_F(ConversationModel, APersonsMessageInAWorkspaceWithoutAgentsStartsNoReplyArc)
{
    service.postReply = [&](const QJsonObject &) {
        return APIResult<CoordinationEvent>(
            event("m1", 1, "human.message", "manual", R"({"text":"hi"})", "u1"));
    };
    serve({});
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    EXPECT_TRUE(*runTask(conversation->send("hi", {}, {})));
    // The message itself is shown as usual; only the arc is left out.
    EXPECT_EQ(ids(conversation->events()), QStringList({"m1"}));
    EXPECT_TRUE(arcs.begun.isEmpty());
}

// Where the conversation reads messages it did not see arrive.
enum class Reading { NewestPage, OlderPage, WayBackToTheNewest, AlreadyShown };

// One way of coming to read the same four messages, used to show that the way makes no difference
// to the arcs.
struct HistoryCase
{
    const char *name;
    Reading reading;
};

// GoogleTest finds this function through the argument's type and prints the case's name in its
// messages instead of its raw bytes.
void PrintTo(const HistoryCase &row, std::ostream *out)
{
    *out << row.name;
}

class HistoryArcs
    : public ConversationModel
    , public testing::WithParamInterface<HistoryCase>
{
};

// The person's messages read from history begin no reply arc, but one a report waits for does
// (the restart's "not answered", a carried message's wait for the agent's turn), however the
// conversation comes to read it; an agent's message never does.
TEST_P(HistoryArcs, APersonsMessageReadFromHistoryBeginsItsArcOnlyWhenAReportWaits)
{
    roster.roster = {agent("codex", "Codex", "codex", true)};
    // Mentions both an agent and "all", so the check of the responders at the end also shows what
    // "all" comes to.
    const auto human = [](const char *id, qint64 seq) {
        return event(id, seq, "human.message", "manual",
                     R"({"text":"@codex @all x","mentions":["codex","all"]})", "u2");
    };
    // Each message tests one combination: "asked" and "carried" are a person's with a report
    // waiting, "quiet" is a person's without one, and "relayed" has a report but comes from an
    // agent. Only the first two may begin an arc.
    const QList<CoordinationEvent> history {human("asked", 1),
                                            message("relayed", 2, "agent.message", "codex", "hi"),
                                            human("quiet", 3), human("carried", 4)};
    // Files the reports in the registry's own state, which the recording class leaves to its base.
    // For most readings this happens before the page is read, and for the last one after the
    // messages are on show.
    const auto mark = [&] {
        arcs.markNotAnsweredBeforeQuit("asked");
        arcs.promote("relayed", ReplyArcStage::delivered());
        arcs.promote("carried", ReplyArcStage::waitingForTurn("codex"));
    };
    const Reading reading = GetParam().reading;
    if (reading != Reading::AlreadyShown)
        mark();
    // Read further back, or back at the newest end after a page back cut it off.
    const bool older = reading == Reading::OlderPage;
    const bool wayBack = reading == Reading::WayBackToTheNewest;
    int newestPages = 0;
    service.pages = [&](const DiscussionMode &, const EventPagePosition &p) {
        switch (p.kind) {
        case EventPagePosition::Kind::Latest:
            // The counter goes up only for the way back: its first newest page is filler, 301 to
            // 350, and its second is the history. For an older page the newest one is filler each
            // time; the two other readings find the history at once.
            if (older || (wayBack && newestPages++ == 0))
                return APIResult<EventListResult>(page(numbered(301, 350), 350, 301, true));
            return APIResult<EventListResult>(page(history, 4, 1, false));
        case EventPagePosition::Kind::Before:
            // The filler of 250 events makes 300 with the newest page, over the limit of 250. That
            // cuts off the newest end and gives the conversation a way back to take.
            return APIResult<EventListResult>(older ? page(history, 350, 1, false)
                                                    : page(numbered(51, 300), 350, 51, true));
        case EventPagePosition::Kind::After:
            break;
        }
        return APIResult<EventListResult>(page({}, p.seq));
    };
    service.postReply = [](const QJsonObject &) {
        return APIResult<CoordinationEvent>(event("sent", 151, "human.message", "manual"));
    };
    auto conversation = model();
    ASSERT_TRUE(runTask(conversation->load()));
    switch (reading) {
    case Reading::NewestPage:
        break;
    case Reading::OlderPage:
        ASSERT_TRUE(runTask(conversation->loadOlder()));
        break;
    case Reading::WayBackToTheNewest:
        ASSERT_TRUE(runTask(conversation->loadOlder()));
        ASSERT_TRUE(conversation->hasNewer());
        // Sending while newer events are cut off loads the newest page again, and this second time
        // the page holds the history.
        ASSERT_TRUE(*runTask(conversation->send("hi", {"codex"}, {})));
        ASSERT_FALSE(conversation->hasNewer());
        break;
    case Reading::AlreadyShown:
        // The messages are on show without arcs by now, so the report itself has to begin them.
        mark();
        break;
    }
    // Makes sure the history was read at all; otherwise a reading that missed it would fail below
    // for a misleading reason.
    ASSERT_TRUE(conversation->hasSeen("carried"));
    // The message sent on the way back may begin an arc of its own, which is not what is compared
    // here. The other readings have nothing to remove.
    arcs.begun.removeAll(QStringLiteral("sent"));
    EXPECT_EQ(arcs.begun, QStringList({"asked", "carried"}));
    // The agents it mentions are the ones its caption waits for.
    EXPECT_EQ(arcs.responders.value("carried"), QSet<QString>({"codex"}));
}

INSTANTIATE_TEST_SUITE_P(
    Readings, HistoryArcs,
    testing::Values(HistoryCase {"OnTheNewestPage", Reading::NewestPage},
                    HistoryCase {"OnAnOlderPage", Reading::OlderPage},
                    HistoryCase {"OnTheWayBackToTheNewest", Reading::WayBackToTheNewest},
                    HistoryCase {"ReportedOnceShown", Reading::AlreadyShown}),
    [](const testing::TestParamInfo<HistoryCase> &info) { return std::string(info.param.name); });

// The scope named first, r2, leads, the lobby follows, then the rooms in the order given. r2 is
// not read a second time when the list comes to it, and after r3 the four are reached, so r4 is
// left out.
TEST_F(ConversationModel, TheWarmUpFillsAtMostFourScopesInOrder)
{
    serve(numbered(1, 1));
    TranscriptWarmUp warmUp(transcripts);
    ASSERT_TRUE(runTask(warmUp.warm(service, "ws", QString("r2"), {"r1", "r2", "", "r3", "r4"})));
    QStringList warmed;
    for (const Fetch &f : service.fetched)
        warmed << transcriptScopeKey("ws", f.mode);
    EXPECT_EQ(warmed, QStringList({"ws|obj:r2", "ws|general", "ws|obj:r1", "ws|obj:r3"}));

    service.fetched.clear();
    // Cached scopes cost no request and take no place among those fetched: the lobby and r1 are
    // passed over, and r5 and r6 are read.
    ASSERT_TRUE(runTask(warmUp.warm(service, "ws", std::nullopt, {"r1", "r5", "r6"})));
    warmed.clear();
    for (const Fetch &f : service.fetched)
        warmed << transcriptScopeKey("ws", f.mode);
    EXPECT_EQ(warmed, QStringList({"ws|obj:r5", "ws|obj:r6"})) << "the lobby and r1 are cached";
}

// The lobby's page is on its way when the cache is invalidated, so it may be older than the change
// and is not stored, even though the object named is another one. r1 is read after the
// invalidation and is kept.
TEST_F(ConversationModel, TheWarmUpDropsAPageFetchedAcrossAnInvalidation)
{
    serve(numbered(1, 1));
    service.delays[DiscussionMode::workspace()] = 100ms;
    TranscriptWarmUp warmUp(transcripts);
    bool done = false;
    // The milestone only lends its lifetime to the callback, as the connection needs an object to
    // belong to; it plays no part in the warm-up.
    QCoro::connect(warmUp.warm(service, "ws", std::nullopt, {"r1"}), &milestone,
                   [&] { done = true; });
    transcripts.invalidateObjects("ws", {"elsewhere"});
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(transcripts.entry("ws|general"));
    EXPECT_TRUE(transcripts.entry("ws|obj:r1"));
}

} // namespace

namespace {

// A road to a conversation's first page.
struct FirstPageRoad
{
    const char *name;
    // The Lobby's window is cached already; the warm-up reads it as the conversation opens.
    bool cached;
    // Set without a cached window in the cases below, so the page has to come from the read the
    // warm-up has begun.
    bool warming;
};

void PrintTo(const FirstPageRoad &row, std::ostream *out)
{
    *out << row.name;
}

class FirstPage
    : public ConversationModel
    , public testing::WithParamInterface<FirstPageRoad>
{
};

} // namespace

// However its first page comes, a conversation draws it once, with its senders' names: the roster
// is read before the page is shown, not after (which drew every row a second time); and a page
// the warm-up is reading is not read a second time.
TEST_P(FirstPage, IsShownOnceWithItsSendersAndReadOnce)
{
    const FirstPageRoad &road = GetParam();
    roster.roster = {agent("codex", "Codex")};
    serve(numbered(1, 3));
    // The delay applies to the lobby whoever reads it, so the warm-up's read is still open when
    // the conversation starts its load.
    service.delays[DiscussionMode::workspace()] = 100ms;
    if (road.cached)
        transcripts.store(numbered(1, 3), 3, 1, false, "ws|general");
    TranscriptWarmUp warmUp(transcripts);
    // The coroutine runs up to its first wait on being called, so its request is already recorded
    // before the conversation exists. The returned task is not awaited; the read goes on when the
    // clock moves.
    if (road.warming)
        warmUp.warm(service, "ws", std::nullopt, {});
    auto conversation = model();
    int shown = 0;
    int agentsAfter = 0;
    // Connected before the load, because a cached window can be drawn while load() is still in its
    // first step. Signals with no events on show are skipped, since they draw no rows.
    QObject::connect(conversation.get(), &DiscussionViewModel::eventsChanged, [&] {
        if (conversation->events().isEmpty())
            return;
        ++shown;
        EXPECT_EQ(conversation->agents().size(), 1) << "drawn before its senders were known";
    });
    // Counts only changes of the agents that come after the rows were drawn, as each of those
    // would draw them again with other names. A change before the first drawing is the wanted
    // order.
    QObject::connect(conversation.get(), &DiscussionViewModel::agentsChanged, [&] {
        if (shown > 0)
            ++agentsAfter;
    });
    bool done = false;
    QCoro::connect(conversation->load(), conversation.get(), [&] { done = true; });
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(ids(conversation->events()), QStringList({"e1", "e2", "e3"}));
    EXPECT_EQ(conversation->phase(), DiscussionViewModel::Phase::ready());
    EXPECT_TRUE(conversation->isPolling());
    EXPECT_EQ(agentsAfter, 0);
    // At least once and not exactly once: with a cached window the page read afterwards may signal
    // again.
    EXPECT_GE(shown, 1);
    int latestReads = 0;
    for (const Fetch &f : service.fetched)
        latestReads += f.position.kind == EventPagePosition::Kind::Latest ? 1 : 0;
    // The count covers the warm-up and the conversation together, so when the warm-up is reading,
    // the conversation must have taken over its page. With a cached window the one read is the
    // refresh that follows it.
    EXPECT_EQ(latestReads, 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, FirstPage,
                         testing::Values(FirstPageRoad {"FromTheCache", true, false},
                                         FirstPageRoad {"WhileTheWarmUpReadsIt", false, true},
                                         FirstPageRoad {"ByItsOwnRead", false, false}),
                         [](const testing::TestParamInfo<FirstPageRoad> &info) {
                             return std::string(info.param.name);
                         });

} // namespace discussion_view_model_test
