/*
 * Checks how a coordination event becomes a chat message: who sent it, what text it shows and
 * which extras are read from its payload. Agents are first folded by client id into a map, which
 * goes into a SenderDirectory along with retired names, the current user and a claim recorder.
 * senderName() reads that directory and files a claim when it has to guess an agent from the event
 * type. DiscussionMessage::fromEvent() takes the same directory, and the tests reach it through
 * build(). Page stamps and recovery notes are also tested on their own readers.
 */
#include "agents/ports/terminal_recorders.h"
#include "conversation_events.h"
#include "discussion/conversation_message.h"
#include "discussion/recovery_affordance.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace conversation_message_test {

using ConversationEvents::agent;
using ConversationEvents::event;
using ConversationEvents::message;
using TallowinKit::JSONValue;

namespace {

// Keeps the claims in memory so a test can count them. A SenderDirectory holds just a pointer to
// it, so the log has to outlive every lookup made through that directory.
struct ClaimLog : BugReportRecording
{
    QList<BugClaim> claims;
    void recordClaim(const BugClaim &claim) override { claims.append(claim); }
};

TEST(CanonicalClientID, FoldsOnlyItsOwnAliases)
{
    // Case is folded and known suffixes are removed, but this is not a general cut at the dash:
    // "antigravity-cli" keeps its suffix, and "agy" is not treated as another name for it.
    EXPECT_EQ(canonicalClientID("Claude-MCP"), "claude");
    EXPECT_EQ(canonicalClientID("claude-code"), "claude");
    EXPECT_EQ(canonicalClientID("CURSOR-mcp"), "cursor");
    EXPECT_EQ(canonicalClientID("codex-mcp"), "codex");
    EXPECT_EQ(canonicalClientID("antigravity-cli"), "antigravity-cli");
    EXPECT_EQ(canonicalClientID("agy"), "agy");
}

TEST(ChatEventTypes, AreMessagesUndottedTypesHandOffsAndConsultReplies)
{
    // "Human.Message" shows that case is ignored. Most of these types have a dot, so a dot alone
    // does not rule a type out.
    for (const char *type :
         {"agent.message", "message", "note", "claude.to_codex", "consult.reply", "Human.Message"})
        EXPECT_TRUE(isChatEventType(type)) << type;
    // "coordinator.note" is not a chat type, yet its text is still shown as a message body, as the
    // body cases below check.
    for (const char *type : {"coordinator.note", "permission.requested", "task.claimed"})
        EXPECT_FALSE(isChatEventType(type)) << type;
}

TEST(AgentsByClientID, PrefersAKindThenOnlineThenTheLaterSighting)
{
    // Both ids fold to "claude", so the two agents compete for one entry. The offline one wins
    // because it has a kind, which shows that kind is weighed before presence.
    auto withKind = agent("claude", "Kind", "claude", false);
    auto online = agent("claude-mcp", "Online", std::nullopt, true);
    EXPECT_EQ(agentsByClientID({online, withKind}).value("claude").displayName, "Kind");

    auto earlier = agent("codex", "Earlier", "codex");
    earlier.lastSeenAt = "2025-01-01T00:00:00.000Z";
    auto later = agent("codex-mcp", "Later", "codex");
    later.lastSeenAt = "2025-01-02T00:00:00.000Z";
    // The two differ in when they were last seen, so the later sighting must win whichever is
    // listed first.
    EXPECT_EQ(agentsByClientID({later, earlier}).value("codex").displayName, "Later");
    EXPECT_EQ(agentsByClientID({earlier, later}).value("codex").displayName, "Later");
    // A copy that ties on kind, presence and time. The first one listed then keeps the entry, so
    // the result depends on list order just in a full tie.
    auto twin = earlier;
    twin.displayName = "Twin";
    EXPECT_EQ(agentsByClientID({earlier, twin}).value("codex").displayName, "Earlier");
}

// One event, the user looking at it and the name that should result. An empty currentUser means
// nobody is known to be looking, so no message can be called "You".
struct SenderCase
{
    const char *name;
    TallowinKit::CoordinationEvent event;
    std::optional<QString> currentUser;
    SenderAttribution expected;
    // How many claims the lookup must file. Zero is a real check: it proves that a name was found
    // without reporting a guess.
    int claims;
};

class SenderNameTest : public testing::TestWithParam<SenderCase>
{
};

TEST_P(SenderNameTest, NamesTheSender)
{
    ClaimLog log;
    SenderDirectory directory;
    // The roster id "Claude-MCP" is stored under its folded form "claude", which is how an event
    // from "claude-code" finds Ada.
    directory.agents = agentsByClientID({agent("Claude-MCP", "Ada", "claude", true)});
    directory.retiredNames = {{"old-bot", "Retired Ron"}};
    directory.currentUserId = GetParam().currentUser;
    directory.claims = &log;
    EXPECT_EQ(senderName(GetParam().event, directory), GetParam().expected);
    // Lets queued work run before counting, so a claim filed late or twice would show up here as
    // well.
    QCoreApplication::processEvents();
    ASSERT_EQ(log.claims.size(), GetParam().claims);
    // Taking the first element of an empty QList is not allowed, and most cases expect no claims.
    if (!log.claims.isEmpty()) {
        EXPECT_EQ(log.claims.first().kind, BugClaimKind::AttributionFallback);
        // In the case that files a claim the source is "x", so "codex" can come just from the
        // event type "codex.to_human".
        EXPECT_EQ(log.claims.first().agentId, "codex");
    }
}

// Known agents are tried by folded source, then by retired name. "codex.to_human" from "x" matches
// neither, so the name is guessed from the type, the last expected field is false and one claim is
// filed. A consult reply from an unknown source gets a readable name without a claim. Wording also
// depends on the kind of event: another person's message keeps its source "Manual", but something
// that person did is credited to "Someone".
INSTANTIATE_TEST_SUITE_P(
    Cases, SenderNameTest,
    testing::Values(SenderCase {"RosterAgentByFoldedSource",
                                event("e", 1, "agent.message", "claude-code"),
                                {},
                                {"Ada", DiscussionRole::Agent, true},
                                0},
                    SenderCase {"RetiredAgent",
                                event("e", 1, "agent.message", "old-bot"),
                                {},
                                {"Retired Ron", DiscussionRole::Agent, true},
                                0},
                    SenderCase {"GuessedFromTheType",
                                event("e", 1, "codex.to_human", "x"),
                                {},
                                {"Codex", DiscussionRole::Agent, false},
                                1},
                    SenderCase {"ConsultReplyIsNeverReported",
                                event("e", 1, "consult.reply", "expert_panel"),
                                {},
                                {"Expert Panel", DiscussionRole::Agent, true},
                                0},
                    SenderCase {"YourOwnMessage",
                                event("e", 1, "human.message", "Manual", "", "u1"),
                                "u1",
                                {"You", DiscussionRole::Human, true},
                                0},
                    SenderCase {"AnotherPersonsMessage",
                                event("e", 1, "human.message", "Manual", "", "u2"),
                                "u1",
                                {"Manual", DiscussionRole::Human, true},
                                0},
                    SenderCase {"WithoutACurrentUser",
                                event("e", 1, "human.message", "Manual", "", "u1"),
                                std::nullopt,
                                {"Manual", DiscussionRole::Human, true},
                                0},
                    SenderCase {"SystemWithoutSource",
                                event("e", 1, "task.claimed", ""),
                                {},
                                {"System", DiscussionRole::System, true},
                                0},
                    SenderCase {"WhatYouDid",
                                event("e", 1, "work_package.created", "manual", "", "u1"),
                                "u1",
                                {"You", DiscussionRole::System, true},
                                0},
                    SenderCase {"WhatAnotherPersonDid",
                                event("e", 1, "work_package.created", "Manual", "", "u2"),
                                "u1",
                                {"Someone", DiscussionRole::System, true},
                                0},
                    SenderCase {"WhatAPersonDidWithoutACurrentUser",
                                event("e", 1, "task.blocked", "manual"),
                                std::nullopt,
                                {"Someone", DiscussionRole::System, true},
                                0}),
    [](const auto &info) { return std::string(info.param.name); });

// The log belongs to whoever asked for the name, and may go right after it: the claim is filed
// before the name is returned, not on a later turn.
TEST(SenderNameClaims, AGuessIsFiledBeforeTheNameIsReturned)
{
    // Held by pointer so the test can destroy the log while it is still running.
    auto log = std::make_unique<ClaimLog>();
    SenderDirectory directory;
    directory.claims = log.get();
    EXPECT_EQ(senderName(event("e", 1, "codex.to_human", "x"), directory).name, "Codex");
    ASSERT_EQ(log->claims.size(), 1);
    EXPECT_EQ(log->claims.first().agentId, "codex");
    // The directory now points at a destroyed log, so it must not be used for another lookup.
    // Running the event loop afterwards gives a claim that was wrongly postponed the chance to
    // reach the dead log and fail.
    log.reset();
    QCoreApplication::processEvents();
}

TEST(HumanizedName, CapitalisesEachWord)
{
    // Dashes, underscores and dots all separate words here, and the first letter of each word is
    // raised.
    EXPECT_EQ(humanizedName("claude-code"), "Claude Code");
    EXPECT_EQ(humanizedName("codex"), "Codex");
    EXPECT_EQ(humanizedName("qa_bot.beta"), "Qa Bot Beta");
    EXPECT_EQ(humanizedName("System"), "System");
    // A run of separators gives a single space, and unlike humanizedName() the words stay in lower
    // case.
    EXPECT_EQ(typeLabelText("a..b__c"), "a b c");
    EXPECT_EQ(typeLabelText("human.to_agent"), "human to agent");
    // The server's word for a room is not the person's.
    EXPECT_EQ(typeLabelText("work_package.created"), "room created");
    // The replacement ignores case and covers just the "work_package" part, so the rest of the
    // type still reads as words.
    EXPECT_EQ(typeLabelText("Work_Package.code_linked"), "room code linked");
}

// Turns an event into a message with a directory that holds agents and nothing else. There is no
// current user, so tests built on it cannot expect "You", and no recorder is set for guesses.
DiscussionMessage build(const TallowinKit::CoordinationEvent &e,
                        const QList<DiscussionAgent> &agents = {})
{
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    return DiscussionMessage::fromEvent(e, directory);
}

TEST(DiscussionMessage, ShowsTheMatchedAgentsNamePresenceAndColour)
{
    // The event comes from "claude-code" and the roster says "Claude-MCP", so the match relies on
    // folding. The message then carries the roster's id as written, not the folded one or the
    // source, and the last-seen text is parsed as a UTC time.
    auto ada = agent("Claude-MCP", "Ada", "claude", true);
    ada.avatarColor = "#abc";
    ada.lastSeenAt = "2026-01-01T10:00:00.000Z";
    const auto m = build(message("e1", 4, "agent.message", "claude-code", "hi"), {ada});
    EXPECT_EQ(m.displayName, "Ada");
    EXPECT_EQ(m.role, DiscussionRole::Agent);
    EXPECT_EQ(m.senderPresence,
              (AgentPresence {true, QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC)}));
    EXPECT_EQ(m.senderColorHex, "#abc");
    EXPECT_EQ(m.agentID, "Claude-MCP");
    EXPECT_EQ(m.body, "hi");
    EXPECT_EQ(m.typeLabel, "agent message");
    EXPECT_EQ(m.replyCount, 0);
}

struct BodyCase
{
    const char *name;
    TallowinKit::CoordinationEvent event;
    // No value and an empty string mean different things: no value is an event without a body,
    // while an empty string is a body with nothing to show.
    std::optional<QString> body;
};

class MessageBodyTest : public testing::TestWithParam<BodyCase>
{
};

TEST_P(MessageBodyTest, IsTheTextThePlaceholderOrNothing)
{
    // The agent "codex" is on the roster so that a mention of its id can be replaced with the name
    // "Codex".
    EXPECT_EQ(build(GetParam().event, {agent("codex", "Codex", "codex")}).body, GetParam().body);
}

// Blank agent text becomes "(no message)", unless an attachment is there to show, in which case
// the body is empty. A "text" that is not a string is passed over and "message" is read instead. A
// mention is replaced where it stands as a word of its own, so `@codex` in code marks and a@codex
// keep the id.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBodyTest,
    testing::Values(
        BodyCase {"NoteTextStaysUntrimmed",
                  event("e", 1, "coordinator.note", "coord", R"({"text":"  Ready  "})"),
                  QString("  Ready  ")},
        BodyCase {"OtherSystemEventsHaveNone",
                  event("e", 1, "task.claimed", "coord", R"({"text":"x"})"), std::nullopt},
        BodyCase {"BlankAgentTextIsNoMessage",
                  event("e", 1, "agent.message", "codex", R"({"text":" \n "})"),
                  QString("(no message)")},
        BodyCase {"AnAttachmentMeansNoPlaceholder",
                  event("e", 1, "agent.message", "codex",
                        R"({"text":" ","attachments":[{"object_id":"o"}]})"),
                  QString("")},
        BodyCase {"TextSkipsMembersOfOtherKinds",
                  event("e", 1, "agent.message", "codex", R"({"text":5,"message":"hi"})"),
                  QString("hi")},
        BodyCase {"MentionIdsBecomeNames",
                  event("e", 1, "agent.message", "codex",
                        R"({"text":"ask @codex, not `@codex` or a@codex","mentions":["codex"]})"),
                  QString("ask @Codex, not `@codex` or a@codex")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiscussionMessage, LinksItsTrimmedSubjectWithTheFirstDistinctTitle)
{
    // The first title merely repeats the object id, so it says nothing new and the next one,
    // "Plan", is used.
    auto e = event("e", 1, "agent.message", "codex",
                   R"({"text":"x","object_title":"obj_1","title":"Plan"})");
    e.subject_object_id = " obj_1 ";
    EXPECT_EQ(linkedObject(e),
              std::make_pair(std::optional<QString>("obj_1"), std::optional<QString>("Plan")));
    // A subject of spaces counts as no subject, and the titles in the payload are then not
    // returned either.
    e.subject_object_id = "   ";
    EXPECT_EQ(linkedObject(e), std::make_pair(std::optional<QString>(), std::optional<QString>()));
}

TEST(DiscussionMessage, ReadsThePageSendStampOfHumanMessagesOnly)
{
    auto human = event(
        "e", 1, "human.message", "manual",
        R"({"text":"look","page_send":{"filename":" site.html ","made_by":"cursor-mcp"}})", "u1");
    // The stamp names "cursor-mcp" as maker, which folds to the roster's "cursor" and so gives the
    // name Ada.
    const auto shown = build(human, {agent("cursor", "Ada", "cursor")});
    ASSERT_TRUE(shown.pageSend);
    EXPECT_EQ(shown.pageSend->filename, "site.html");
    EXPECT_EQ(shown.pageSendMakerName, "Ada");
    // The payload stays the same and the event is now an agent's, so the missing stamp is due to
    // who sent it and not to its content.
    auto fromAgent = human;
    fromAgent.type = "agent.message";
    fromAgent.source = "cursor";
    EXPECT_FALSE(build(fromAgent, {agent("cursor", "Ada", "cursor")}).pageSend);
}

struct StampCase
{
    const char *name;
    const char *payload;
    // The fields are in the order title, filename, maker. An empty value means that no stamp is
    // read.
    std::optional<PageSendStamp> stamp;
};

class PageSendStampTest : public testing::TestWithParam<StampCase>
{
};

TEST_P(PageSendStampTest, Reads)
{
    EXPECT_EQ(PageSendStamp::fromPayload(JSONValue::decode(GetParam().payload)), GetParam().stamp);
}

// The filename is the one required part: blank, missing or numeric, it rejects the stamp even when
// a title is present. A blank title is simply left out, and kept values are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSendStampTest,
    testing::Values(
        StampCase {"BlankFilename", R"({"page_send":{"filename":"  ","page_title":"T"}})", {}},
        StampCase {"NoFilename", R"({"page_send":{"made_by":"m"}})", {}},
        StampCase {"NumericFilename", R"({"page_send":{"filename":3}})", {}},
        StampCase {"Trimmed", R"({"page_send":{"filename":" a.html ","page_title":" \n "}})",
                   PageSendStamp {std::nullopt, "a.html", std::nullopt}},
        StampCase {"Full",
                   R"({"page_send":{"filename":"a.html","page_title":" T ","made_by":" M "}})",
                   PageSendStamp {QString("T"), "a.html", QString("M")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageSendStamp, WritesLinesAndCleansTitles)
{
    // The line uses the title when there is one and the filename otherwise. An empty maker is
    // treated like a missing one, which avoids a line such as "Sent from ’s page".
    const PageSendStamp full {QString("Plan"), "p.html", QString("Ada")};
    EXPECT_EQ(full.sentFromLine(), QString::fromUtf8("Sent from Ada’s page · Plan"));
    EXPECT_EQ((PageSendStamp {QString("Plan"), "p.html", QString("")}).sentFromLine(),
              "Sent from Plan");
    EXPECT_EQ((PageSendStamp {std::nullopt, "p.html", std::nullopt}).sentFromLine(),
              "Sent from p.html");
    // Written and read back to check that the two directions agree. The spaces disappear on the
    // way, and the empty title is left out instead of being stored as "".
    const PageSendStamp untrimmed {QString(""), " p.html ", QString(" Ada ")};
    const JSONValue written
        = JSONValue::object({{"page_send", JSONValue::object(untrimmed.payloadValue())}});
    EXPECT_FALSE(untrimmed.payloadValue().contains("page_title"));
    EXPECT_EQ(PageSendStamp::fromPayload(written),
              (PageSendStamp {std::nullopt, "p.html", QString("Ada")}));
    // Long titles are cut at 120 characters with no ellipsis added, and a title of nothing but
    // white space becomes no title.
    EXPECT_EQ(PageSendStamp::cleanTitle(QString(130, 'x')), QString(120, 'x'));
    EXPECT_EQ(PageSendStamp::cleanTitle(QString("\n Title \n")), "Title");
    EXPECT_EQ(PageSendStamp::cleanTitle(QString(" \t ")), std::nullopt);
}

TEST(RecoveryAffordance, ReadsTheKindAndTheTargetsAsWritten)
{
    // The target list is split at commas, trimmed and cleared of blanks, so " codex ,, ,Claude,"
    // gives two ids. Their case is kept, as is the case of the recovery kind: neither is folded
    // like a client id.
    const auto note
        = event("n", 1, "coordinator.note", "coord",
                R"({"recovery":"tool_too_old","target_agent_id":" codex ,, ,Claude,"})");
    EXPECT_EQ(RecoveryAffordance::fromEvent(note),
              (RecoveryAffordance {"tool_too_old", {"codex", "Claude"}}));
    EXPECT_EQ(RecoveryAffordance::fromEvent(
                  event("n", 1, "coordinator.note", "c", R"({"recovery":"Tool_Too_Old"})")),
              (RecoveryAffordance {"Tool_Too_Old", {}}));
    // An empty kind, a kind that is not a string and a missing one all give no affordance.
    for (const char *payload : {R"({"recovery":""})", R"({"recovery":3})", R"({"text":"x"})"})
        EXPECT_FALSE(RecoveryAffordance::fromEvent(event("n", 1, "coordinator.note", "c", payload)))
            << payload;
    // The payload is valid here, so it is the event type that rules it out: an agent's message
    // cannot offer a recovery.
    EXPECT_FALSE(RecoveryAffordance::fromEvent(
        event("n", 1, "agent.message", "c", R"({"recovery":"tool_too_old"})")));
}

} // namespace

} // namespace conversation_message_test
