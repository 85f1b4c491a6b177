// The search screen against the stand-in on the manual clock, by real keys and clicks: typing
// with a chip posts once after the pause, Down and Return open a hit, the idle lists, the chips,
// the result list's keys and the empty and failed states.
#include "collections.h"
#include "fault_script.h"
#include "memory/collections/api_collections_service.h"
#include "memory/search/search_view_model.h"
#include "menu_clicks.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/memory/search/search_view.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace search_view_test {

using namespace std::chrono_literals;
using Case = SearchViewModel::Phase::Case;
using LocalCloud::Fault;
using TestSupport::waitUntil;

namespace {

// The model takes its time from the inherited clock, so the 350 ms pause passes when a test
// advances that clock and not by waiting. Replies still arrive through the event loop, which is
// why tests pair clock.advance with waitUntil.
class SearchScreenTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        // A fatal failure here stops SetUp, and googletest then skips the test body, so no test
        // goes on to use a missing cloud.
        ASSERT_TRUE(cloud);
        model = std::make_unique<SearchViewModel>(*client, clock, clock, 350ms);
        model->setWorkspace(ws);
        view = std::make_unique<SearchView>(
            *model, [this](const SearchResultItem &item) { opened << item.id; }, [] {},
            collections);
        view->resize(900, 700);
        view->show();
        view->activateWindow();
        // Focus and key checks depend on an active window; without this wait the first hasFocus
        // check could run too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    QString queryPath() const { return "/api/workspaces/" + ws + "/query"; }
    // Counts what reached the server, so a request sent twice shows up even if the screen looks
    // the same.
    int posts() const { return cloud->countReceived("POST", queryPath()); }
    QLineEdit *field() const { return view->field()->field(); }
    // A chip by its row ("source", "kind") and its choice's identity.
    FilterChip *chip(const QString &row, const QString &identity) const
    {
        // Looks the chip up by object name, for example "search.kind.all" for the row "kind" and
        // the identity "all". An unknown name gives null.
        return view->findChild<FilterChip *>("search." + row + "." + identity);
    }

    // Declared ahead of the model and the view, so it is destroyed after both.
    APICollectionsService collections {*client, ws};
    std::unique_ptr<SearchViewModel> model;
    std::unique_ptr<SearchView> view;
    // Ids in the order the open callback received them; its size also tells how often a hit was
    // opened.
    QStringList opened;
};

} // namespace

TEST_F(SearchScreenTest, TypingWithTheDecisionChipPostsOnceAfterThePauseAndDownReturnOpens)
{
    const QString hit = seedObject("architecture_decision", "Auth flow");
    // Matches the typed text but has another kind, so the count of 1 below holds only if the kind
    // chip narrows the search.
    seedObject("note", "Auth notes");
    EXPECT_TRUE(field()->hasFocus()) << "the field takes the focus when shown";
    QTest::mouseClick(chip("kind", "architecture_decision"), Qt::LeftButton);
    EXPECT_TRUE(chip("kind", "architecture_decision")->isSelected());
    EXPECT_FALSE(chip("kind", "all")->isSelected());
    EXPECT_TRUE(chip("source", "all")->isSelected());
    // Each key starts the pause again. The loop alone passes 400 ms, more than the 350 ms pause,
    // and still nothing may be posted.
    for (const char key : QByteArray("auth")) {
        QTest::keyClick(field(), key);
        clock.advance(100ms);
    }
    // The loop already advanced 100 ms after the last key, so this brings the pause to 349 ms, one
    // short of 350.
    clock.advance(249ms);
    // Gives a request sent too early real time to reach the server before the count is read.
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(posts(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    EXPECT_EQ(posts(), 1);
    // Compares the whole query string, so the chip's kind, the typed text and the limit of 50 must
    // all be in the one request.
    EXPECT_EQ(QJsonDocument::fromJson(cloud->received().last().body).object().value("query"),
              R"(MATCH entity(x) WHERE x.type = "architecture_decision" AND )"
              R"(x.title CONTAINS "auth" RETURN x LIMIT 50)");
    EXPECT_EQ(view->countView()->text(), "1 found for \"auth\"");
    EXPECT_FALSE(view->limitNote()->isVisible());
    // The keys go to the field, not to the list: the field moves the active hit and opens it while
    // typing stays possible.
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(model->activeIndex(), 0);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({hit}));
}

// A page an agent sent, stored with the agent's id as its source: its hit names the agent.
TEST_F(SearchScreenTest, APageAnAgentSentNamesTheAgent)
{
    // The source is "milo", the agent's agentId, while its roster row has the id "agt_milo". The
    // name must be found by the former.
    seedObject("artifact", "launch-page.html", QJsonObject {{"filename", "launch-page.html"}},
               QJsonObject {{"source", "milo"}});
    seedObject("note", "launch notes");
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    roster.setAgents({DiscussionAgent {
        .id = "agt_milo", .agentId = "milo", .displayName = "Milo Builder", .kind = "claude"}});
    // Reads the roster's agents at the time of the call, so the name follows the roster and is not
    // fixed when the hook is set.
    view->names().agentName = [&roster](const QString &source) {
        return WorkspaceRosterStore::displayName(source, roster.agents());
    };
    QTest::keyClicks(field(), "launch");
    // Return searches without the pause: the clock is not advanced anywhere in this test.
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    auto *list = view->findChild<QListView *>();
    ASSERT_NE(list, nullptr);
    QStringList trailing;
    // The order of the two hits is not part of the check, so the trailing texts are gathered and
    // searched instead of read by row.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        trailing << list->model()->index(row, 0).data(TWListRowDelegate::TrailingRole).toString();
    EXPECT_TRUE(trailing.contains("from Milo Builder")) << trailing.join(" | ").toStdString();
    EXPECT_FALSE(trailing.contains("from milo"));
}

// Hits stored by Codex, by Claude and by the person: each names its source as the person knows
// it, and the Codex chip finds Codex's alone.
TEST_F(SearchScreenTest, EachSourceIsNamedAsThePersonKnowsItAndCodexHasItsChip)
{
    seedObject("note", "launch by codex", QJsonObject {}, QJsonObject {{"source", "codex-mcp"}});
    seedObject("note", "launch by claude", QJsonObject {}, QJsonObject {{"source", "claude"}});
    seedObject("note", "launch by hand", QJsonObject {}, QJsonObject {{"source", "manual"}});
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    // No agents are set on this roster, so "Codex" and "Claude" must come out without an entry for
    // either.
    view->names().agentName = [&roster](const QString &source) {
        return WorkspaceRosterStore::displayName(source, roster.agents());
    };
    // Sorted so that the comparison does not depend on the order in which the server returns the
    // hits.
    const auto trailing = [&] {
        QStringList lines;
        QListView *list = view->resultList();
        for (int row = 0; row < list->model()->rowCount(); ++row)
            lines << list->model()->index(row, 0).data(TWListRowDelegate::TrailingRole).toString();
        lines.sort();
        return lines;
    };
    QTest::keyClicks(field(), "launch");
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    EXPECT_EQ(trailing(), QStringList({"from Claude", "from Codex", "from you"}))
        << trailing().join(" | ").toStdString();

    FilterChip *codex = chip("source", "codex-mcp");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->text(), "Codex");
    QTest::mouseClick(codex, Qt::LeftButton);
    // Unlike Return, a chip goes through the pause, so the full 350 ms must pass before the second
    // search is sent.
    clock.advance(350ms);
    // The phase may still be Loaded from the first search, so the row count is part of the
    // condition.
    ASSERT_TRUE(
        waitUntil([&] { return model->phase().kind == Case::Loaded && trailing().size() == 1; }));
    EXPECT_EQ(trailing(), QStringList({"from Codex"})) << trailing().join(" | ").toStdString();
}

// A hit's right-click menu adds it to a collection: the collection then lists it, added from
// Search, and the screen says so.
TEST_F(SearchScreenTest, AHitIsAddedToACollectionFromItsMenu)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString hit = seedObject("architecture_decision", "Auth flow");
    const QString collection
        = state.area<LocalCloud::Collections>().create(state, ws, "Launch notes", std::nullopt).id;
    // Gives the menu a second choice, so picking by id matters. Qt menus read a single ampersand
    // in a title as a mnemonic mark.
    state.area<LocalCloud::Collections>().create(state, ws, "Other & more", std::nullopt);
    QTest::keyClicks(field(), "Auth");
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    QListView *list = view->resultList();
    // visualRect answers in the viewport's coordinates, so the click has to go to the viewport and
    // not to the list.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    TestSupport::rightClick(list->viewport(), row.center());
    ASSERT_TRUE(waitUntil([&] { return view->hitMenu() && view->hitMenu()->isVisible(); }));
    ASSERT_TRUE(TestSupport::addToCollectionThroughMenu(view->hitMenu(), collection));
    ASSERT_TRUE(waitUntil([&] { return view->collectionNote()->isVisible(); }));
    EXPECT_EQ(view->collectionNote()->text(), "Added to “Launch notes”.");
    // Reads the members back through the service, so the addition is proved on the server and not
    // just by the note on screen.
    const auto members = TestSupport::runTask(collections.listObjects(collection, std::nullopt));
    ASSERT_TRUE(members && *members);
    ASSERT_EQ((*members)->items.size(), 1);
    EXPECT_EQ((*members)->items.first().objectId, hit);
    EXPECT_EQ((*members)->items.first().title, "Auth flow");
    EXPECT_EQ((*members)->items.first().addedVia, CollectionMemberSource::Search);
    EXPECT_TRUE(opened.isEmpty()) << "adding does not open the hit";
}

TEST_F(SearchScreenTest, TheIdleListsRunAQueryAtOnce)
{
    ASSERT_EQ(view->currentPhaseView(), view->idleView());
    ASSERT_EQ(view->queryRows().size(), 4) << "Suggested alone";
    // Row 3 is the last of the four suggestions.
    QTest::mouseClick(view->queryRows().at(3), Qt::LeftButton);
    EXPECT_EQ(view->field()->query(), "MarrowQL permissions");
    // The clock stands still, so reaching Empty shows that a clicked query skips the pause.
    // Nothing is seeded, hence no hits.
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Empty; }));
    EXPECT_EQ(posts(), 1);
    field()->selectAll();
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(view->currentPhaseView(), view->idleView());
    // One recent query and the four suggestions make five: the query just run stays among the
    // suggestions as well.
    ASSERT_EQ(view->queryRows().size(), 5) << "Recent, then Suggested";
    EXPECT_EQ(view->queryRows().first()->accessibleName(), "MarrowQL permissions");
}

TEST_F(SearchScreenTest, TheEmptyStateSaysWhetherFiltersNarrowedIt)
{
    // A chip alone is enough to start a search; the field stays empty here.
    QTest::mouseClick(chip("source", "cursor"), Qt::LeftButton);
    EXPECT_EQ(model->sourceFilter(), "cursor");
    clock.advance(350ms);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Empty; }));
    QStringList texts;
    for (const TWText *text : view->emptyState()->findChildren<TWText *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains(SearchView::emptyMessage(true)));
    QTest::mouseClick(chip("source", "all"), Qt::LeftButton);
    // The "all" chip is kept as an empty source filter. With no text either, the screen returns to
    // Idle without a search or a pause.
    EXPECT_EQ(model->sourceFilter(), "");
    EXPECT_EQ(model->phase().kind, Case::Idle);
}

TEST_F(SearchScreenTest, TheListTakesUpReturnAndEscape)
{
    for (int i = 0; i < 3; ++i)
        seedObject("note", QStringLiteral("Hit %1").arg(i));
    // Return on an empty field lists everything, so the count reads "3 found" with no quoted query
    // after it.
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Loaded; }));
    EXPECT_EQ(view->countView()->text(), "3 found");
    QListView *list = view->resultsView();
    list->setFocus();
    // With no active hit, Up wraps round to the last one: index 2 of three.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(model->activeIndex(), 2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1);
    // Escape clears the active hit, which is index -1, and hands the focus back to the field.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(model->activeIndex(), -1);
    EXPECT_TRUE(field()->hasFocus());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(SearchScreenTest, AFailureOffersRefresh)
{
    // The fault is bound to the query's POST and answers the first one; the refresh gets through
    // and finds an empty workspace.
    cloud->faults().add(Fault::status(429, "rate_limited", "Slow").on("POST", queryPath()));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Failed; }));
    EXPECT_EQ(view->currentPhaseView(), view->errorState());
    QTest::mouseClick(view->errorState()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == Case::Empty; }));
    // One post that failed and one from the refresh button, with no silent retry between them.
    EXPECT_EQ(posts(), 2);
}

} // namespace search_view_test
