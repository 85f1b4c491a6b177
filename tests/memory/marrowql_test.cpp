// The MarrowQL console's core: answers decoded all or nothing with their rows and raw text,
// failures classified, the history store over the user defaults, the examples, and the model
// against the stand-in's interpreter.
#include "fault_script.h"
#include "foundation/user_defaults.h"
#include "memory/search/marrowql_console.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace marrowql_test {

using namespace std::chrono_literals;
using Class = MarrowQLErrorClass;
using LocalCloud::Fault;
using TestSupport::waitUntil;

namespace {

// Text that does not parse gives an empty object here, which then fails for lack of "objects".
// Keep the literals that should be rejected well-formed, or they fail for a reason other than the
// one under test.
std::optional<MarrowQueryResult> decoded(const char *json)
{
    return MarrowQueryResult::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(MarrowQueryResult, DecodesAllOrNothing)
{
    const auto bare = decoded(R"({"objects": []})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->operation);
    EXPECT_FALSE(bare->relationships);
    EXPECT_FALSE(decoded(R"({"operation": "match"})")) << "objects is required";
    // An explicit null does not count as an empty list for the required member.
    EXPECT_FALSE(decoded(R"({"objects": null})"));
    // The metadata is optional, but once present a wrong type inside it rejects the whole answer:
    // "yes" is not a bool, and "50" on the next line is not a number.
    EXPECT_FALSE(decoded(R"({"objects": [], "metadata": {"truncated": "yes"}})"));
    EXPECT_FALSE(decoded(R"({"objects": [], "metadata": {"limit": "50"}})"));
    // One document covers three treatments. Known metadata fields that are null read as absent,
    // unknown ones such as "cursor" and "note" are kept in extra, and the unknown top-level
    // "other" does not stop the decoding.
    const auto meta = decoded(
        R"({"objects": [], "metadata": {"truncated": true, "limit": 50, "as_of": null,
            "cursor": "c1", "depth": null, "note": null}, "other": 1})");
    ASSERT_TRUE(meta && meta->metadata);
    EXPECT_EQ(meta->metadata->truncated, true);
    EXPECT_EQ(meta->metadata->limit, 50);
    EXPECT_FALSE(meta->metadata->asOf);
    EXPECT_FALSE(meta->metadata->depth);
    // Two keys, so the null "as_of" and "depth" do not leak into extra, while the null "note" is
    // kept there as a null value.
    EXPECT_EQ(meta->metadata->extra.keys().size(), 2);
    EXPECT_EQ(meta->metadata->extra.value("cursor"), JSONValue::string("c1"));
    EXPECT_EQ(meta->metadata->extra.value("note"), JSONValue::null());
}

TEST(MarrowQueryResult, RowsTakeIdsOrTheirPosition)
{
    // The objects mix records, bare strings and empty records, so the rows must cope with elements
    // that have no fields at all. The relationships and the chain get their own row lists.
    const auto result = decoded(R"({"objects": [{"id": 7, "title": "X"}, "a", {}, {},
        "plain"], "relationships": [{}, {}, {"source_object_id": "a",
        "target_object_id": "b", "type": "supports"}], "chain": [{"id": "c1"}]})");
    ASSERT_TRUE(result);
    const QList<MarrowObjectRow> rows = result->objectRows();
    // The id 7 is a number, not a string, so the row falls back to its position, while the title
    // is still taken from the same object.
    EXPECT_EQ(rows.at(0).id, "row-0");
    EXPECT_EQ(rows.at(0).title, "X");
    EXPECT_FALSE(rows.at(0).type);
    // Positions count every element, whatever its shape: the string "plain" is the fifth and
    // becomes row-4.
    EXPECT_EQ(rows.at(4).id, "row-4");
    const QList<MarrowEdgeRow> edges = result->relationshipRows();
    EXPECT_EQ(edges.at(0).id, "edge-0");
    EXPECT_FALSE(edges.at(0).source);
    // An edge without an id is numbered in the same way with its own prefix. Its last field
    // carries the whole source object, so the expected value is decoded from the same JSON.
    EXPECT_EQ(edges.at(2),
              (MarrowEdgeRow {"edge-2", "a", "b", "supports",
                              *JSONValue::fromJson(QJsonDocument::fromJson(
                                                       R"({"source_object_id": "a",
        "target_object_id": "b", "type": "supports"})")
                                                       .object())}));
    // A string id is used as it stands, in place of a position.
    EXPECT_EQ(result->chainRows().first().id, "c1");
}

TEST(MarrowQueryResult, DisplayTextsAndTheRawText)
{
    // The decode result is dereferenced unchecked, so each literal passed to this helper must be
    // valid JSON.
    const auto shown = [](const char *json) { return displayText(*JSONValue::decode(json)); };
    EXPECT_EQ(shown("3"), "3");
    EXPECT_EQ(shown("3.0"), "3");
    EXPECT_EQ(shown("2.5"), "2.5");
    // Negative zero loses its sign; a plain number format could print "-0".
    EXPECT_EQ(shown("-0.0"), "0");
    // Containers show only their size: braces around the number of members, brackets around the
    // number of elements.
    EXPECT_EQ(shown(R"({"a": 1, "b": 2})"), "{2}");
    EXPECT_EQ(shown("[]"), "[0]");
    EXPECT_EQ(shown("null"), "null");
    EXPECT_EQ(shown("true"), "true");
    EXPECT_EQ(shown(R"("text")"), "text");
    // The root and the metadata are given on purpose: the raw text is expected to hold only
    // "objects" and "operation".
    const auto result = decoded(R"({"operation": "match", "objects": [], "root": {"id": "r"},
        "metadata": {"limit": 5}})");
    const QJsonObject raw = QJsonDocument::fromJson(result->rawResponseText().toUtf8()).object();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the text
    // was written in.
    EXPECT_EQ(raw.keys(), QStringList({"objects", "operation"}));
    EXPECT_TRUE(result->rawResponseText().contains("\n    ")) << "indented";
}

// One failure and what it must become: the class that picks the presentation, the message for the
// user, and the raw text that keeps the code and the request id where the failure has them.
struct ClassifyCase
{
    const char *name;
    APIError error;
    Class expected;
    const char *message;
    const char *raw;
};

class Classify : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(Classify, SortsEveryFailure)
{
    const MarrowQLError made = MarrowQLError::classify(GetParam().error);
    EXPECT_EQ(made.classification, GetParam().expected);
    // Some expected texts hold an em dash, several bytes in the narrow literal, which fromUtf8
    // joins back into one character.
    EXPECT_EQ(made.message, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(made.raw, QString::fromUtf8(GetParam().raw));
}

// The code decides the class within a kind of failure. A forbidden answer is Capability for
// "feature_flag_disabled" but Authorization for "forbidden", and "Capability_off" with its capital
// stays Authorization because the match is case-sensitive. Server failures pass their own message
// through, so "parse_error" shows "unexpected token"; the other kinds have fixed messages.
INSTANTIATE_TEST_SUITE_P(
    Failures, Classify,
    testing::Values(
        ClassifyCase {"Unauthorized", APIError::unauthorized("r1"), Class::Authorization,
                      "Authentication required.", "unauthorized (request r1)"},
        ClassifyCase {"FlagForbidden", APIError::forbidden("feature_flag_disabled", "r1"),
                      Class::Capability, "This capability is not enabled.",
                      "forbidden code=feature_flag_disabled (request r1)"},
        ClassifyCase {"PlainForbidden", APIError::forbidden("forbidden", "r1"),
                      Class::Authorization, "Access denied.",
                      "forbidden code=forbidden (request r1)"},
        ClassifyCase {"CaseSensitive", APIError::forbidden("Capability_off", "r1"),
                      Class::Authorization, "Access denied.",
                      "forbidden code=Capability_off (request r1)"},
        ClassifyCase {"NotFound", APIError::notFound("r1"), Class::Capability,
                      "Endpoint or workspace not found.", "not_found (request r1)"},
        ClassifyCase {"RateLimited", APIError::rateLimited("r1"), Class::Server,
                      "Rate limited \u2014 wait a moment and retry.", "rate_limited (request r1)"},
        ClassifyCase {"Parser", APIError::server("parse_error", "unexpected token", "r1"),
                      Class::Parser, "unexpected token",
                      "code=parse_error message=unexpected token (request r1)"},
        ClassifyCase {"NotImplemented", APIError::server("not_implemented", "Later.", "r1"),
                      Class::Capability, "Later.",
                      "code=not_implemented message=Later. (request r1)"},
        ClassifyCase {"OtherServer", APIError::server("boom", "Down.", "r1"), Class::Server,
                      "Down.", "code=boom message=Down. (request r1)"},
        ClassifyCase {"Offline", APIError::offline(), Class::Network, "You appear to be offline.",
                      "offline / transport unavailable"},
        ClassifyCase {"TimedOut", APIError::timedOut(), Class::Timeout, "The query timed out.",
                      "URLError.timedOut"},
        ClassifyCase {"Decoding", APIError::decoding(), Class::Server,
                      "The response could not be read.",
                      "decoding error \u2014 unexpected response shape"}),
    [](const testing::TestParamInfo<ClassifyCase> &info) { return info.param.name; });

TEST(MarrowQLError, EqualWithoutTheId)
{
    const MarrowQLError a = MarrowQLError::classify(APIError::notFound("r"));
    const MarrowQLError b = MarrowQLError::classify(APIError::notFound("r"));
    // Each classification gets a fresh id, so two errors from the same failure can be told apart
    // by id and still compare equal in content.
    EXPECT_EQ(a, b);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(MarrowQLError::presentation(Class::Capability).title, "Query isn't supported here");
}

TEST(MarrowQLExample, SixInOrderAndTheFirstIsTheDefault)
{
    // The size is asserted first because the lookups below index up to at(5), the last of the six.
    ASSERT_EQ(MarrowQLExample::all().size(), 6);
    EXPECT_EQ(MarrowQLExample::defaultQuery(),
              "MATCH entity(d :architecture_decision)\nWHERE d.title CONTAINS \"auth\"\n"
              "RETURN d LIMIT 25");
    EXPECT_EQ(MarrowQLExample::all().at(5).query,
              R"(CONTEXT FOR obj_123 DEPTH 2 INCLUDE relationships AS OF "2025-01-01T00:00:00Z")");
    EXPECT_EQ(MarrowQLExample::all().at(1).title, "MATCH \u00B7 CONNECTED");
}

// The members are built in the order written and destroyed in reverse: the store takes the
// defaults and the clock, and the defaults take a path inside the directory. Keep that order when
// adding members.
class HistoryTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    // One day after the start of 2001 in UTC, which is why a run recorded now is stored with a
    // ranAt of 86400 (24 x 3600 seconds).
    TestSupport::ManualClock clock {QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC)};
    UserDefaults defaults {dir.filePath("defaults.conf")};
    MarrowQLHistoryStore store {defaults, clock};
};

TEST_F(HistoryTest, StoresTheExactFormUnderTheWorkspacesKey)
{
    // Until load() has named a workspace there is no key to store under, so the text is dropped
    // instead of being kept for later.
    store.record("ignored without a workspace");
    EXPECT_TRUE(store.entries().isEmpty());
    store.load("ws_a");
    store.record("TRACE a VIA :x DEPTH 1");
    const QByteArray stored = defaults.value("tallowin.marrowql.history.ws_a").toByteArray();
    const QJsonArray array = QJsonDocument::fromJson(stored).array();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject entry = array.first().toObject();
    EXPECT_EQ(entry.keys(), QStringList({"id", "query", "ranAt"}));
    // The id is written in capitals and without braces: 32 hexadecimal digits and 4 hyphens make
    // the 36 characters checked next.
    EXPECT_EQ(entry.value("id").toString(), entry.value("id").toString().toUpper());
    EXPECT_EQ(entry.value("id").toString().size(), 36);
    EXPECT_DOUBLE_EQ(entry.value("ranAt").toDouble(), 86400) << "seconds since 2001-01-01";
    // A second store over the same defaults can only know the entry from what was written, so
    // equal lists show that the stored form loses nothing the comparison looks at.
    MarrowQLHistoryStore again(defaults, clock);
    again.load("ws_a");
    EXPECT_EQ(again.entries(), store.entries()) << "read back the same";
}

TEST_F(HistoryTest, DedupesKeepsTwentyFiveAndKeepsWhiteSpace)
{
    store.load("ws_a");
    store.record("same");
    const QUuid first = store.entries().first().id;
    clock.advance(1000ms);
    // Running the same text again replaces the old entry instead of adding one. The new id shows
    // that it is a new record and not the old one left in place.
    store.record("same");
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_NE(store.entries().first().id, first);
    // Texts are compared exactly, so a trailing newline makes a different entry. A text of white
    // space alone is not recorded at all, and the size stays at 2.
    store.record("same\n");
    EXPECT_EQ(store.entries().size(), 2);
    store.record("   ");
    EXPECT_EQ(store.entries().size(), 2);
    // These 26 texts join "same" and "same\n", which makes 28 runs. The newest 25 stay, newest
    // first: q25 down to q1, while q0 and the two older texts fall off the end.
    for (int i = 0; i < 26; ++i)
        store.record(QStringLiteral("q%1").arg(i));
    ASSERT_EQ(store.entries().size(), 25);
    EXPECT_EQ(store.entries().first().query, "q25");
    EXPECT_EQ(store.entries().last().query, "q1");
}

TEST_F(HistoryTest, ACorruptValueIsEmptyUntilTheNextRun)
{
    // The value is well-formed JSON, but its id is a number and the other fields are absent, so
    // the entry cannot be read.
    defaults.setValue("tallowin.marrowql.history.ws_a", QByteArray("[{\"id\": 3}]"));
    store.load("ws_a");
    EXPECT_TRUE(store.entries().isEmpty());
    // Loading only reads: the unreadable value is not erased until something is recorded over it.
    EXPECT_TRUE(defaults.value("tallowin.marrowql.history.ws_a").isValid()) << "left in place";
    store.record("fresh");
    // The new list replaces the unreadable value outright, so exactly one entry decodes.
    EXPECT_EQ(
        MarrowQLHistoryStore::decode(defaults.value("tallowin.marrowql.history.ws_a").toByteArray())
            ->size(),
        1);
    // Clearing removes the key itself, so no empty list is left stored under it.
    store.clear();
    EXPECT_FALSE(defaults.value("tallowin.marrowql.history.ws_a").isValid());
}

TEST_F(HistoryTest, WorkspacesKeepTheirOwnLists)
{
    store.load("ws_a");
    store.record("in a");
    store.load("ws_b");
    EXPECT_TRUE(store.entries().isEmpty());
    store.record("in b");
    // Coming back reads the list from the defaults again, which works because each record is
    // written at once and not at the switch.
    store.load("ws_a");
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().first().query, "in a");
}

class ConsoleModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        auto &objects = cloud->state().area<LocalCloud::MemoryObjects>();
        // The created object's id is overwritten with "obj_123" so that the query texts in the
        // tests can name it literally.
        objects
            .create(cloud->state(), ws, "architecture_decision", "Auth flow",
                    QJsonObject {{"body", "Tokens in the keyring."}})
            .insert("id", "obj_123");
        const QString derived = seedObject("research_note", "Key study");
        // This link is what TRACE obj_123 VIA :derived_from follows; it yields the single chain
        // row the first test expects.
        cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, "obj_123", derived,
                                                             "derived_from");
    }
    QString queryPath() const { return "/api/workspaces/" + ws + "/query"; }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    MarrowQLHistoryStore history {defaults, clock};
    MarrowQLConsoleModel model {*client, history, clock, MarrowQLExample::defaultQuery()};
};

TEST_F(ConsoleModelTest, RunsOnlyWhenBoundAndRecordsTheTextAsTyped)
{
    // The default query is already in place, so the missing workspace alone blocks the run, and
    // calling run() anyway starts nothing.
    EXPECT_FALSE(model.canRun());
    model.run();
    EXPECT_FALSE(model.isRunning());
    model.setWorkspace(ws);
    EXPECT_TRUE(model.canRun());
    model.setQueryText("TRACE obj_123 VIA :derived_from DEPTH 5\n");
    model.run();
    // The running state is set before run() returns. The reply needs the event loop, which
    // waitUntil is there to turn.
    EXPECT_TRUE(model.isRunning());
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    ASSERT_TRUE(model.result());
    EXPECT_EQ(model.result()->operation, "trace");
    EXPECT_EQ(model.result()->chainRows().size(), 1);
    // The trailing newline survives: the history keeps the text as typed, not a trimmed form.
    EXPECT_EQ(history.entries().first().query, "TRACE obj_123 VIA :derived_from DEPTH 5\n");
    EXPECT_TRUE(model.lastRunDuration());
    model.setQueryText(" \n ");
    EXPECT_FALSE(model.canRun());
}

TEST_F(ConsoleModelTest, AFailureKeepsTheLastResultAndASwitchClearsBoth)
{
    model.setWorkspace(ws);
    model.run();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    ASSERT_TRUE(model.result());
    model.setQueryText("FROB");
    model.run();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    ASSERT_TRUE(model.error());
    EXPECT_EQ(model.error()->classification, Class::Parser);
    EXPECT_EQ(model.error()->message, "Unexpected token \"FROB\".");
    // The error is set beside the earlier result and does not replace it, so a console can show
    // both. Only the change of workspace below clears them.
    EXPECT_TRUE(model.result()) << "the last success stays";
    EXPECT_EQ(history.entries().size(), 1) << "failures are not recorded";
    model.setWorkspace("ws_other");
    EXPECT_FALSE(model.result());
    EXPECT_FALSE(model.error());
    EXPECT_TRUE(history.entries().isEmpty());
}

TEST_F(ConsoleModelTest, CancelEndsQuietlyAndASecondRunReplacesTheFirst)
{
    model.setWorkspace(ws);
    // The gate holds the reply back until it is opened, so the test decides whether the cancel or
    // the answer comes first.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("POST", queryPath()));
    model.run();
    // Waiting for the arrival makes sure the cancel meets a query already under way, not one still
    // to be sent.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", queryPath()) == 1; }));
    model.cancel();
    EXPECT_FALSE(model.isRunning());
    // The reply is released only after the cancel, and the events are then processed for a while,
    // so a late answer would have its chance to set a result, an error or a history entry.
    gate->open();
    TestSupport::processEventsFor(100ms);
    EXPECT_FALSE(model.error());
    EXPECT_FALSE(model.result());
    EXPECT_TRUE(history.entries().isEmpty());

    auto second = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(second).on("POST", queryPath()));
    model.run();
    // The count is a running total that includes the cancelled query, hence 2 for this one.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", queryPath()) == 2; }));
    model.setQueryText("CONTEXT FOR obj_123 DEPTH 2 INCLUDE evidence");
    // Starting again while a query is held drops the older one. The wait below ends before the
    // second gate is opened, so the replacing query is not held by it.
    model.run();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    second->open();
    TestSupport::processEventsFor(100ms);
    // The late answer to the first query must not overwrite the newer one: the operation is still
    // "context", and only the query that finished is in the history.
    EXPECT_EQ(model.result()->operation, "context");
    EXPECT_EQ(history.entries().size(), 1);
}

TEST_F(ConsoleModelTest, AQuerySlowerThanTheClientsLimitReadsAsATimeOut)
{
    model.setWorkspace(ws);
    // The delay has to be longer than the client's own limit, or the answer would come before the
    // time-out.
    cloud->faults().add(Fault::delayed(10min).on("POST", queryPath()));
    model.run();
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", queryPath()) == 1; }));
    // Time moves only when the test advances it, so something must already be waiting on the
    // clock. Advancing too early would pass the moment before the limit was being counted, and the
    // run would never end.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() >= 1; }));
    clock.advance(URLSessionAPIClient::defaultTimeout);
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    ASSERT_TRUE(model.error());
    EXPECT_EQ(model.error()->classification, Class::Timeout);
    EXPECT_EQ(MarrowQLError::presentation(model.error()->classification).title, "Query timed out");
}

} // namespace marrowql_test
