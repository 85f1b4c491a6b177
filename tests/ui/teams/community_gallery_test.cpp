// The community gallery in the running program against the stand-in, over the program's API
// client and persona store: the cards it lists, likes the server counts, handles it refuses, a
// submission in review and a rejected one, adopting into the custom personas file, and the
// browse line while loading. With TALLOWIN_SCREENSHOT_DIR set, it saves the gallery browsing,
// picking a handle and with submissions, in both schemes.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "community_personas.h"
#include "foundation/app_paths.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/community/community_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/recipe_json.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/kit_text.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/community/community_gallery_parts.h"
#include "ui/teams/community/community_gallery_view.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace community_gallery_test {

using namespace std::chrono_literals;
using CommunityGallery::CardView;
using LocalCloud::CommunityPersonas;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// The user id of another author, not the signed-in user. SetUp gives it the handle "maker", which
// the bylines show and which the handle test then finds taken.
const QString maker = QStringLiteral("maker-user");

// Copies the first bundled persona so that fields the tests don't care about hold usable values.
// Its model also stays, and the byline test reads the expected model name from that same bundled
// persona.
AgentRecipe shared(const QString &id, const QString &name, const QString &role, int avatar)
{
    AgentRecipe recipe = bundledPersonas().first();
    recipe.id = id;
    recipe.name = name;
    recipe.role = role;
    recipe.avatar = avatar;
    // The copy starts with the origin of a bundled persona, so it has to be marked as a user's
    // own.
    recipe.origin = AgentRecipe::Origin::User;
    return recipe;
}

class CommunityGallery : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        window = app->dashboardIfOpen();
        ASSERT_TRUE(window);
        window->resize(1180, 820);
        // Only the other author gets a handle. The signed-in user starts with none, so the sheet
        // opens on the handle picker unless a test adds one.
        community().handleByUser.insert(maker, QStringLiteral("maker"));
    }
    void TearDown() override
    {
        // Removes the sheet while the program it refers to still runs. If a test already closed
        // it, the pointer is null and the delete does nothing.
        delete gallery.data();
        ProgramTest::TearDown();
    }

    CommunityPersonas &community() { return cloud->state().area<CommunityPersonas>(); }
    RecipeStore &recipes() { return app->context().teams().recipes; }
    APIClient &api() { return app->context().signIn().api; }
    CommunityPersonas::Entry &publish(const AgentRecipe &recipe, const QString &id,
                                      const QString &author = maker)
    {
        return community().add(cloud->state(), author, encodeAgentRecipe(recipe),
                               QStringLiteral("published"), id);
    }
    // Each entry covers one case: "c-scout" starts with one like, from its author; "c-quill" has
    // an author without a handle; "team/one" has a slash in its id and an ampersand in its name.
    void seedGallery()
    {
        publish(shared("scout", "Scout", "Researcher", 2), "c-scout").likedBy.insert(maker);
        publish(shared("quill", "Quill", "Writer", 4), "c-quill", "nobody-user");
        publish(shared("team/lead", "Slash & Co", "Lead", 6), "team/one");
    }
    // Returns once the store has stopped loading, so cards can be read straight away. It suits
    // tests that need the finished list; the loading test presents the sheet itself.
    void open()
    {
        gallery = CommunityGalleryView::present(api(), recipes(), window);
        ASSERT_TRUE(gallery);
        ASSERT_TRUE(waitUntil([&] { return !gallery->store().loading(); }, 20s));
    }
    // Looks up by community id, such as "c-scout", not by recipe id "scout". A miss is recorded as
    // a failure and gives null, so a caller that keeps the pointer asserts it before use.
    CardView *card(const QString &id)
    {
        for (CardView *view : gallery->cards()) {
            if (view->card().id == id)
                return view;
        }
        ADD_FAILURE() << "no card " << id.toStdString();
        return nullptr;
    }
    // Gives the sheet a fixed size so that pictures are comparable between runs; the predicate
    // picks the gallery out of the other widgets.
    void screenshot(const QString &name)
    {
        gallery->resize(760, 600);
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window, [](const QWidget *w) {
            return qobject_cast<const CommunityGalleryView *>(w) != nullptr;
        });
    }

    DashboardWindow *window = nullptr;
    // Becomes null by itself when the sheet is deleted, which is how tests see that closing also
    // destroyed it.
    QPointer<CommunityGalleryView> gallery;
};

TEST_F(CommunityGallery, ListsTheTrendingCardsWithTheirBylinesAsPlainText)
{
    seedGallery();
    open();
    ASSERT_EQ(gallery->cards().size(), 3);
    // The like test relies on this place too, as it reads Scout through gallery().first().
    EXPECT_EQ(gallery->cards().first()->card().id, QStringLiteral("c-scout"));
    EXPECT_EQ(card("c-scout")->byline()->text(),
              QStringLiteral("by @maker \u00B7 ") + bundledPersonas().first().model.prefers);
    EXPECT_TRUE(card("c-quill")->byline()->text().startsWith("by the community \u00B7 "));
    EXPECT_EQ(card("team/one")->adoptButton()->text(), QStringLiteral("Adopt"));
    // Names and roles come from other users. Plain text keeps a label from reading them as markup,
    // and checking all labels covers ones added later.
    for (TWText *text : gallery->findChildren<TWText *>())
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_FALSE(gallery->browseNote()->isVisible());
    EXPECT_FALSE(gallery->submissionsSection()->isVisible());
    // No handle yet: the picker shows, without "Cancel".
    EXPECT_TRUE(gallery->handleField()->isVisible());
    EXPECT_FALSE(gallery->cancelButton()->isVisible());
    screenshot("c-gallery-browse");

    // Return answers "Done".
    QTest::keyClick(gallery, Qt::Key_Return);
    // Closing only schedules the deletion. Sending the deferred deletes by hand carries it out
    // now, so the null check need not wait for an event loop to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gallery.isNull());
}

TEST_F(CommunityGallery, ALikeTogglesWithTheServersCount)
{
    seedGallery();
    open();
    CardView *scout = card("c-scout");
    ASSERT_TRUE(scout);
    EXPECT_FALSE(scout->likeButton()->liked());
    QTest::mouseClick(scout->likeButton(), Qt::LeftButton);
    // The store changes only some time after the click, hence the wait. The count goes from the
    // author's seeded 1 to 2 with the user's own like.
    ASSERT_TRUE(waitUntil([&] { return gallery->store().gallery().first().likedByMe; }));
    EXPECT_TRUE(scout->likeButton()->liked());
    EXPECT_EQ(gallery->store().gallery().first().likeCount, 2);
    EXPECT_EQ(community().find("c-scout")->likedBy.size(), 2);

    QTest::mouseClick(scout->likeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !gallery->store().gallery().first().likedByMe; }));
    // Back to 1: the unlike takes away the user's like and leaves the author's.
    EXPECT_EQ(gallery->store().gallery().first().likeCount, 1);

    // An id holding "/" reaches the stand-in as one segment.
    QTest::mouseClick(card("team/one")->likeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return community().find("team/one")->likedBy.size() == 1; }));
    // The slash has to be escaped in the request path. Sent as it is, it would split into "team"
    // and "one" and give six segments instead of five.
    EXPECT_EQ(cloud->received().last().segments,
              QStringList({"api", "community", "personas", "team/one", "like"}));
}

// Walks the handle picker through too short, refused, accepted, reopened and cancelled, all in one
// sheet, so each step starts from the state the last one left.
TEST_F(CommunityGallery, AShortHandleKeepsSaveDisabledAndATakenOneShowsWhy)
{
    open();
    QLineEdit *field = gallery->handleField();
    QTest::keyClicks(field, "ab");
    // Two characters are too few and the third enables the button, which fixes the minimum at
    // three.
    EXPECT_FALSE(gallery->saveButton()->isEnabled());
    QTest::keyClicks(field, "c");
    EXPECT_TRUE(gallery->saveButton()->isEnabled());

    field->selectAll();
    // Typing over the selection replaces "abc". The new text differs from the registered "maker"
    // only in its capital letter and is still refused.
    QTest::keyClicks(field, "Maker");
    QTest::mouseClick(gallery->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gallery->handleError()->isVisible(); }));
    EXPECT_EQ(gallery->handleError()->text(), CommunityStore::handleFailedText);
    // A refused handle stays in the field, so the user can correct it instead of typing it again.
    EXPECT_EQ(field->text(), QStringLiteral("Maker"));
    EXPECT_TRUE(field->isVisible());
    screenshot("c-gallery-handle");

    field->selectAll();
    QTest::keyClicks(field, "new_me");
    // Checked right after typing, with no wait: editing the field must clear the old error by
    // itself, before anything is saved.
    EXPECT_FALSE(gallery->handleError()->isVisible());
    QTest::mouseClick(gallery->saveButton(), Qt::LeftButton);
    // The handle line and the field take turns: once the save succeeds, one is shown and the other
    // hidden.
    ASSERT_TRUE(waitUntil([&] { return gallery->handleText()->isVisible(); }));
    EXPECT_EQ(gallery->handleText()->text(), QStringLiteral("Publishing as @new_me"));
    EXPECT_FALSE(field->isVisible());

    QTest::mouseClick(gallery->changeButton(), Qt::LeftButton);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("new_me"));
    // Cancel appears now because there is a saved handle to go back to; on first opening there was
    // none.
    EXPECT_TRUE(gallery->cancelButton()->isVisible());
    QTest::mouseClick(gallery->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(gallery->handleText()->isVisible());
}

TEST_F(CommunityGallery, PublishedPersonasShowAsSubmissionsInReviewOrRejectedWithNotes)
{
    seedGallery();
    // With a handle already on the server the sheet opens on its handle line instead of the
    // picker, as checked near the end.
    community().handleByUser.insert(LocalCloudServer::developmentUser.id, "harbour_dev");
    // The persona library publishes with a store of its own.
    {
        // This store is gone before the sheet opens, so the rows below can only come from what the
        // gallery's own store loads from the server.
        CommunityStore publisher(api());
        ASSERT_EQ(TestSupport::runTask(publisher.publish(shared("mine-a", "Ada", "Tester", 3))),
                  true);
        ASSERT_EQ(TestSupport::runTask(publisher.publish(shared("mine-b", "Bo", "Planner", 5))),
                  true);
        ASSERT_EQ(publisher.mine().size(), 2);
        // The last of the publisher's own entries is "mine-b", so Bo is rejected with a note and
        // Ada stays in review.
        community().reject(publisher.mine().last().id, QStringLiteral("Say what Bo plans."));
    }
    open();
    ASSERT_TRUE(gallery->submissionsSection()->isVisible());
    ASSERT_EQ(gallery->submissionRows().size(), 2);
    // A submission in review shows its role as detail; a rejected one shows the note in its place.
    EXPECT_EQ(gallery->submissionRows()[0]->detail()->text(), QStringLiteral("Tester"));
    EXPECT_EQ(gallery->submissionRows()[1]->detail()->text(),
              QStringLiteral("Rejected \u2014 Say what Bo plans."));
    // "pending" is the one status here whose label is not simply the word with a capital.
    EXPECT_EQ(CommunityGalleryView::statusLabel("pending"), QStringLiteral("In review"));
    EXPECT_EQ(CommunityGalleryView::statusLabel("rejected"), QStringLiteral("Rejected"));
    EXPECT_EQ(CommunityGalleryView::statusLabel("published"), QStringLiteral("Published"));
    EXPECT_EQ(CommunityGalleryView::statusLabel("archived"), QStringLiteral("Archived"));
    EXPECT_TRUE(gallery->handleText()->isVisible());
    screenshot("c-gallery-submissions");
}

// The local persona and the offered one share the id "scout" and the name "Scout" but differ in
// role, so the role shows which of them the copy was made from.
TEST_F(CommunityGallery, AdoptingATakenPersonaAddsANumberedCopyOfTheUsersOwn)
{
    AgentRecipe existing = shared("scout", "Scout", "Local scout", 1);
    recipes().saveCustom(existing);
    AgentRecipe offered = shared("scout", "Scout", "Researcher", 2);
    // An owning team and a retired mark mean nothing to the person adopting, so the copy is
    // checked for having neither.
    offered.ownerTeamId = QStringLiteral("their-team");
    offered.retired = true;
    publish(offered, "c-scout");
    open();
    CardView *scout = card("c-scout");
    ASSERT_TRUE(scout);
    QTest::mouseClick(scout->adoptButton(), Qt::LeftButton);

    // Nothing is waited for after the click: the button, the adopted set and the new recipe must
    // all change within it. Only the install count at the end depends on the server.
    EXPECT_EQ(scout->adoptButton()->text(), QStringLiteral("Adopted"));
    EXPECT_FALSE(scout->adoptButton()->isEnabled());
    EXPECT_TRUE(gallery->adopted().contains("c-scout"));
    std::optional<AgentRecipe> copy;
    for (const AgentRecipe &recipe : recipes().allRecipes()) {
        // The clash gives the id a "-2" and the name a " 2", leaving the local "scout" under its
        // own id.
        if (recipe.id == QLatin1String("scout-2"))
            copy = recipe;
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("Scout 2"));
    EXPECT_EQ(copy->role, QStringLiteral("Researcher"));
    EXPECT_EQ(copy->origin, AgentRecipe::Origin::User);
    EXPECT_FALSE(copy->ownerTeamId);
    EXPECT_FALSE(copy->isRetired());

    // Reads the file itself, since the store's list alone would not show that the copy was written
    // to disk.
    QFile file(AppPaths::applicationSupportPath() + QStringLiteral("/recipes/custom.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"Scout 2\""));
    ASSERT_TRUE(waitUntil([&] { return community().find("c-scout")->installCount == 1; }));
}

// Presents the sheet directly because open() waits for loading to end, which cannot happen while
// the reply is held.
TEST_F(CommunityGallery, TheBrowseLineReadsLoadingThenNoneYet)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Set before the sheet is presented, as presenting it starts the request. Without the gate the
    // reply could arrive before the test sees the loading line.
    cloud->faults().add(Fault::held(gate).on("GET", "/api/community/personas"));
    gallery = CommunityGalleryView::present(api(), recipes(), window);
    ASSERT_TRUE(waitUntil([&] { return gallery->store().loading(); }));
    EXPECT_TRUE(gallery->browseNote()->isVisible());
    EXPECT_EQ(gallery->browseNote()->text(), QStringLiteral("Loading\u2026"));
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !gallery->store().loading(); }));
    // Nothing was seeded, so the released reply holds an empty list and the line changes instead
    // of disappearing.
    EXPECT_EQ(gallery->browseNote()->text(), QStringLiteral("No community personas yet."));

    // "Done" closes the sheet, which goes with it.
    QTest::mouseClick(gallery->doneButton(), Qt::LeftButton);
    // The sheet hides at once but is deleted later, so the deferred deletes are sent before
    // checking that the pointer is null.
    EXPECT_FALSE(gallery->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gallery.isNull());
}

} // namespace community_gallery_test
