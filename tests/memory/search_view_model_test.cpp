// The workspace search's model against the stand-in: the query text, the hits as read from each
// object, the pause after typing on the manual clock, recent queries, the selection, failures
// and answers a workspace switch overtook.
#include "fault_script.h"
#include "memory/search/search_view_model.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace search_view_model_test {

using namespace std::chrono_literals;
using Case = SearchViewModel::Phase::Case;
using LocalCloud::Fault;
using TestSupport::waitUntil;

namespace {

// One call of the query builder and the exact text it must return. The filters are optional so
// that rows can tell an absent filter from a blank one; both must leave their clause out.
struct QueryCase
{
    const char *name;
    std::optional<QString> text;
    std::optional<QString> type;
    std::optional<QString> source;
    int limit;
    const char *expected;
};

class BuildQueryTable : public testing::TestWithParam<QueryCase>
{
};

TEST_P(BuildQueryTable, WritesTheReadOnlyQuery)
{
    const QueryCase &row = GetParam();
    EXPECT_EQ(SearchViewModel::buildQuery(row.text, row.type, row.source, row.limit),
              QString::fromUtf8(row.expected));
}

// Clauses come in a fixed order of type, title and source, joined by AND, and WHERE disappears
// when none is left. Text is trimmed but keeps its case, so "  Auth  " searches for Auth. A
// backslash and a quote each get a backslash in front, which keeps the text inside its string. The
// limit is held between 1 and 100: 0 and -4 become 1, and 500 becomes 100.
INSTANTIATE_TEST_SUITE_P(
    Texts, BuildQueryTable,
    testing::Values(
        QueryCase {"Nothing", std::nullopt, std::nullopt, std::nullopt, 50,
                   "MATCH entity(x) RETURN x LIMIT 50"},
        QueryCase {
            "AllThreeInOrder", "auth", "note", "cursor", 50,
            R"(MATCH entity(x) WHERE x.type = "note" AND x.title CONTAINS "auth" AND x.source = "cursor" RETURN x LIMIT 50)"},
        QueryCase {"TrimmedNotLowered", "  Auth  ", std::nullopt, std::nullopt, 50,
                   R"(MATCH entity(x) WHERE x.title CONTAINS "Auth" RETURN x LIMIT 50)"},
        QueryCase {"Escapes", "a\\\"b", std::nullopt, std::nullopt, 50,
                   R"(MATCH entity(x) WHERE x.title CONTAINS "a\\\"b" RETURN x LIMIT 50)"},
        QueryCase {"TypeAlone", "  ", "research_note", "", 50,
                   R"(MATCH entity(x) WHERE x.type = "research_note" RETURN x LIMIT 50)"},
        QueryCase {
            "TypeBeforeSource", std::nullopt, "note", "slack", 50,
            R"(MATCH entity(x) WHERE x.type = "note" AND x.source = "slack" RETURN x LIMIT 50)"},
        QueryCase {"ZeroIsOne", std::nullopt, std::nullopt, std::nullopt, 0,
                   "MATCH entity(x) RETURN x LIMIT 1"},
        QueryCase {"NegativeIsOne", std::nullopt, std::nullopt, std::nullopt, -4,
                   "MATCH entity(x) RETURN x LIMIT 1"},
        QueryCase {"FiveHundredIsAHundred", std::nullopt, std::nullopt, std::nullopt, 500,
                   "MATCH entity(x) RETURN x LIMIT 100"}),
    [](const testing::TestParamInfo<QueryCase> &info) { return info.param.name; });

// An object without a usable id gives nothing, since a hit could not be opened or told apart;
// every other gap has a fallback.
TEST(SearchResultItem, ReadsOneObjectWithItsFallbacks)
{
    // A fixed present makes the age label predictable: 11:55 read at 12:00 is 5 minutes ago.
    const QDateTime now(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    const auto item = [&](const char *json) {
        return SearchResultItem::fromJson(QJsonDocument::fromJson(json).object(), "ws_1", now);
    };
    EXPECT_FALSE(item(R"({"title":"No id"})"));
    EXPECT_FALSE(item(R"({"id":""})"));
    // A value that is not an object is refused as well, without an error.
    EXPECT_FALSE(SearchResultItem::fromJson(QJsonValue(3), "ws_1", now));
    const auto bare = item(R"({"id":"o1","title":""})");
    ASSERT_TRUE(bare);
    // The empty title becomes Untitled, the missing type becomes note, and the workspace is the
    // one passed in. With no date the label is empty, so the type line below is just the kind,
    // without a separator.
    EXPECT_EQ(*bare, (SearchResultItem {"o1", "ws_1", "Untitled", "note", std::nullopt, ""}));
    EXPECT_EQ(bare->typeLine(), "Note");
    // The metadata is JSON inside a string, so reading the source takes a second parse. The
    // object's own workspace id wins over the one passed in.
    const auto full = item(R"({"id":"o2","title":"Auth","type":"architecture_decision",
        "workspace_id":"ws_9","updated_at":"2026-03-02T11:55:00Z",
        "metadata_json":"{\"source\":\"slack\"}"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->source, "slack");
    EXPECT_EQ(full->workspaceId, "ws_9");
    EXPECT_EQ(full->typeLine(), "Decision \u00B7 5 minutes ago");
    // Metadata that does not parse only loses the source; the hit itself survives.
    EXPECT_EQ(item(R"({"id":"o3","metadata_json":"not json","updated_at":"soon"})")->source,
              std::nullopt);
    // A date that cannot be read shows a dash, unlike a missing date, which shows nothing.
    EXPECT_EQ(item(R"({"id":"o3","updated_at":"soon"})")->updatedLabel, "\u2014");
    EXPECT_EQ(item(R"({"id":"o4","type":"work_package"})")->typeLine(), "Room");
}

class SearchModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        // The same manual clock fills both clock arguments, and 350ms is the pause the typing test
        // counts out.
        model = std::make_unique<SearchViewModel>(*client, clock, clock, 350ms);
        model->setWorkspace(ws);
    }
    QString queryPath() const { return "/api/workspaces/" + ws + "/query"; }
    // Counts only POSTs to this workspace's query path, so other traffic cannot disturb the
    // numbers.
    int posts() const { return cloud->countReceived("POST", queryPath()); }
    QString lastQuery() const
    {
        return QJsonDocument::fromJson(cloud->received().last().body)
            .object()
            .value("query")
            .toString();
    }
    // Acts as one keystroke: the text changes and the pause starts again.
    void type(const QString &text)
    {
        model->setQuery(text);
        model->scheduleSearch();
    }

    // Declared in the derived class, so it is destroyed before the base that holds the client it
    // was given.
    std::unique_ptr<SearchViewModel> model;
};

} // namespace

// Each call to schedule must replace the one before. The filter schedules at 0ms and the keys at
// 100, 200, 300 and 400ms, so the request is due at 750ms. A timer left over from the filter would
// already have fired at 350ms.
TEST_F(SearchModelTest, TypingPostsOnceAPauseAfterTheLastKey)
{
    seedObject("architecture_decision", "Auth flow");
    seedObject("note", "Auth notes");
    model->setTypeFilter("architecture_decision");
    model->scheduleSearch();
    for (const QString text : {"a", "au", "aut", "auth"}) {
        clock.advance(100ms);
        type(text);
    }
    clock.advance(349ms);
    // Lets real events run for a moment, so that a request sent too early would have arrived
    // before the count is checked.
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(posts(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(lastQuery(),
              R"(MATCH entity(x) WHERE x.type = "architecture_decision" AND )"
              R"(x.title CONTAINS "auth" RETURN x LIMIT 50)");
    // The filter keeps the note out, and the title matches although its case differs.
    ASSERT_EQ(model->results().size(), 1);
    EXPECT_EQ(model->results().first().title, "Auth flow");
    // Only the text that was searched is remembered, not the shorter ones typed on the way.
    EXPECT_EQ(model->recentQueries(), QStringList({"auth"}));
}

// Blank text that is scheduled goes idle at once, while searchNow with no text does send a query,
// as the next test shows.
TEST_F(SearchModelTest, ClearingTheTextIsIdleWithoutARequestAndDropsALateAnswer)
{
    seedObject("note", "Auth");
    // Shared between the test and the fault, which holds the reply back until the gate opens.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("POST", queryPath()));
    model->setQuery("auth");
    model->searchNow();
    // The request must have arrived before the text changes, or there would be no late answer to
    // drop.
    ASSERT_TRUE(waitUntil([&] { return posts() == 1; }));
    type("  ");
    EXPECT_EQ(model->phase().kind, Case::Idle);
    gate->open();
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(model->phase().kind, Case::Idle);
    EXPECT_TRUE(model->results().isEmpty());
    // No pause may be left running that could start a search later.
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST_F(SearchModelTest, ReturnWithNothingListsTheFirstFifty)
{
    for (int i = 0; i < 60; ++i)
        seedObject("note", QStringLiteral("Object %1").arg(i));
    model->searchNow();
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    EXPECT_EQ(lastQuery(), "MATCH entity(x) RETURN x LIMIT 50");
    EXPECT_EQ(model->results().size(), 50);
    // Sixty objects exist and 50 come back, as many as the limit allows, so the model reports that
    // there may be more.
    EXPECT_TRUE(model->limitReached());
    EXPECT_TRUE(model->recentQueries().isEmpty());
}

// Queries that differ only in case share one place, and the newest spelling takes it. Auth
// replaces auth, the six letters follow, and the cap of six then pushes Auth out.
TEST_F(SearchModelTest, RecentQueriesGiveWayToCaseAndKeepSix)
{
    for (const QString text : {"auth", "Auth", "b", "c", "d", "e", "f", "g"}) {
        model->setQuery(text);
        model->searchNow();
        // Nothing was seeded, so the wait takes whichever phase ends the loading.
        ASSERT_TRUE(waitUntil([&] { return model->phase().kind != Case::Loading; }));
    }
    EXPECT_EQ(model->recentQueries(), QStringList({"g", "f", "e", "d", "c", "b"}));
    // Trimmed to B, it takes the place of b and moves to the front, so the size stays at six.
    model->setQuery("  B ");
    model->searchNow();
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind != Case::Loading; }));
    EXPECT_EQ(model->recentQueries().first(), "B");
    EXPECT_EQ(model->recentQueries().size(), 6);
}

// With no results a move leaves the index at -1. With three hits, stepping back reaches the last,
// index 2, and stepping forward from there returns to 0.
TEST_F(SearchModelTest, TheSelectionWrapsBothWays)
{
    for (int i = 0; i < 3; ++i)
        seedObject("note", QStringLiteral("Hit %1").arg(i));
    model->moveSelection(1);
    EXPECT_EQ(model->activeIndex(), -1) << "nothing to select";
    model->setQuery("hit");
    model->searchNow();
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    model->moveSelection(-1);
    EXPECT_EQ(model->activeIndex(), 2);
    model->moveSelection(1);
    EXPECT_EQ(model->activeIndex(), 0);
    // From no selection, a step forward must land on the first hit and not skip it.
    model->setActiveIndex(-1);
    model->moveSelection(1);
    EXPECT_EQ(model->selectedItem()->title, "Hit 0");
}

// A switch clears the query and the recent list at once. The answer still held for the old
// workspace must then neither fill the results nor change the phase.
TEST_F(SearchModelTest, ALateAnswerAfterAWorkspaceSwitchChangesNothing)
{
    seedObject("note", "Auth");
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("POST", queryPath()));
    model->setQuery("auth");
    model->searchNow();
    ASSERT_TRUE(waitUntil([&] { return posts() == 1; }));
    model->setWorkspace("ws_other");
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_TRUE(model->recentQueries().isEmpty());
    gate->open();
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(model->phase().kind, Case::Idle);
    EXPECT_TRUE(model->results().isEmpty());
}

struct SearchFailure
{
    const char *name;
    int status;
    const char *text;
};

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SearchFailureTable
    : public SearchModelTest
    , public testing::WithParamInterface<SearchFailure>
{
};

TEST_P(SearchFailureTable, EmptiesTheResultsAndSaysWhy)
{
    // Every row gets the same message from the server, so an expected text that differs from it
    // has to be the model's own.
    cloud->faults().add(
        Fault::status(GetParam().status, "code", "The server's words.").on("POST", queryPath()));
    model->setQuery("auth");
    model->searchNow();
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Failed; }));
    EXPECT_EQ(model->phase().message, GetParam().text);
    EXPECT_TRUE(model->results().isEmpty());
    // The text stays, so the same search can be run again.
    EXPECT_EQ(model->query(), "auth");
}

// 403, 404 and 429 have wording of their own; the 500 row shows the server's message passed on.
INSTANTIATE_TEST_SUITE_P(
    Errors, SearchFailureTable,
    testing::Values(SearchFailure {"Forbidden", 403,
                                   "You don't have access to search this workspace."},
                    SearchFailure {"NotFound", 404, "This workspace is no longer available."},
                    SearchFailure {"RateLimited", 429, "Too many searches. Try again in a moment."},
                    SearchFailure {"Server", 500, "The server's words."}),
    [](const testing::TestParamInfo<SearchFailure> &info) { return info.param.name; });

// The order is part of the contract, because the choices are shown as listed; the first one in
// each list stands for no filter.
TEST(SearchFilterOption, ChoicesInOrder)
{
    QStringList kinds;
    for (const SearchFilterOption &option : SearchFilterOption::typeOptions())
        kinds << option.label;
    EXPECT_EQ(kinds,
              QStringList({"Any kind", "Decision", "Plan", "Summary", "Research", "Debug trace",
                           "Code notes", "Note"}));
    EXPECT_EQ(SearchFilterOption::sourceOptions().first().identity(), "all");
    EXPECT_EQ(SearchFilterOption::sourceOptions().at(2).value, "claude-mcp");
}

} // namespace search_view_model_test
