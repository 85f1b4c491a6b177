// The Account pane and its account-deletion group over a real session controller and the
// stand-in: the identity texts, the sign-out behind its dialog with the spinner meanwhile, the
// signed-in blocks going and coming with the session, and the deletion's schedule, cancel,
// failures and texts.
#include "../fake_help_links.h"
#include "account_deletions.h"
#include "api/credentials/keyring.h"
#include "api/dev_auth_provider.h"
#include "api/session_controller.h"
#include "foundation/user_defaults.h"
#include "signal_gate.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/reset/account_deletion_group.h"
#include "ui/settings/settings_primitives.h"

#include <QCoroSignal>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace account_settings_view_test {

using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

const QString deletionPath = QStringLiteral("/api/me/account-deletion");

// A window with its dialog host, holding whatever the test puts in it.
struct DialogWindow
{
    // Members are destroyed in reverse order, so the window and the widgets in it go before the
    // center and the help links that those widgets were given. The layout needs no deletion of its
    // own, since the window owns it.
    TWDialogCenter center;
    FakeHelpLinks help;
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    TWDialogHost *host = new TWDialogHost(center, &window, 1, help);

    DialogWindow() { window.resize(760, 900); }

    // Without a scrim there is no dialog, so null here is how the tests tell that none is open.
    TWDialogCard *card() const { return host->scrim() ? host->scrim()->card() : nullptr; }
    QPushButton *dialogButton(const QString &key, const QString &part) const
    {
        // Buttons are found by object name: dialogButton("signOut", "cancel") looks for
        // "dialog.signOut.cancel". The result is null when no card is open or the card has no such
        // button.
        return card() ? card()->findChild<QPushButton *>("dialog." + key + "." + part) : nullptr;
    }
};

// Fixture for the pane over a signed-in session. Its counters record how often the sign-out flush
// ran and how often the hosted block was built, which the widgets alone would not show.
class AccountPaneTest : public testing::Test
{
protected:
    // The keyring name gets a fresh UUID for each fixture, so entries stored by one test are not
    // found by the next.
    AccountPaneTest()
        : defaults(QDir(TestSupport::testHome()).filePath("account-defaults.ini"))
        , keyring(QStringLiteral("com.tallowin.test.")
                  + QUuid::createUuid().toString(QUuid::WithoutBraces))
    { }

    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        // Starting the session is enough to be signed in here, with no separate signIn() call. The
        // next line stops the test if that does not hold.
        ASSERT_TRUE(runTask(session.start()));
        ASSERT_TRUE(session.isSignedIn());
        // Sign-out awaits this hook, so a test can stop it halfway. The count goes up before the
        // wait begins, which means flushes == 1 shows that sign-out has reached the hook, whether
        // or not it is held there.
        session.setOnSignOutFlush([this]() -> QCoro::Task<> {
            ++flushes;
            if (holdSignOut)
                co_await qCoro(&gate, &SignalGate::opened);
        });
    }

    AccountSettingsView *makePane()
    {
        // The last member is a factory the pane calls when it builds its signed-in blocks. The
        // label stands for the real hosted projects, and its object name lets the tests find it or
        // notice that it is gone.
        auto *pane = new AccountSettingsView({session, *stand.client, ui.help, ui.center,
                                              [this](QWidget *parent) {
                                                  ++hostedBuilt;
                                                  auto *hosted
                                                      = new QLabel("Hosted projects", parent);
                                                  hosted->setObjectName("hostedProjects");
                                                  return hosted;
                                              }},
                                             &ui.window);
        ui.layout->addWidget(pane);
        // isVisible() is true only when the ancestors are shown too, so the window has to be shown
        // for the visibility checks to mean anything.
        ui.window.show();
        return pane;
    }

    int deletionReads() const { return stand.cloud->countReceived("GET", deletionPath); }

    // The order matters: session is built from the members above it, and ui comes after session,
    // so the pane in its window is destroyed while the session and the client still exist.
    TestSupport::StandInClient stand;
    DevAuthProvider dev {"dev-user", "dev@tallowin.local", "tmp-grantab"};
    KeychainTokenStore tokenStore;
    UserDefaults defaults;
    Keyring keyring;
    SessionController session {dev, tokenStore, defaults, keyring, stand.clock};
    DialogWindow ui;
    SignalGate gate;
    // Off by default, which lets the flush finish at once. It has to be set before the sign-out
    // starts.
    bool holdSignOut = false;
    int flushes = 0;
    int hostedBuilt = 0;
};

TEST(AccountIdentityText, readsTheSignedInUserAndNothingElse)
{
    // An empty email falls back to the user id, so {"u-1", ""} reads "u-1". The states other than
    // signed-in share one text, and the message of an error, here "No.", does not appear.
    const struct
    {
        const char *name;
        AuthState state;
        QString text;
    } cases[] = {
        {"email", AuthState::signedIn({"u-1", "ada@example.com"}), "ada@example.com"},
        {"emptyEmail", AuthState::signedIn({"u-1", ""}), "u-1"},
        {"signedOut", AuthState::signedOut(), "Not signed in"},
        {"loading", AuthState::loading(), "Not signed in"},
        {"authenticating", AuthState::authenticating(), "Not signed in"},
        {"error", AuthState::error("No."), "Not signed in"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(AccountSettingsView::identityText(row.state), row.text) << row.name;
}

TEST_F(AccountPaneTest, signedInItShowsTheIdentityThenHostedProjectsSessionAndDeletion)
{
    AccountSettingsView *pane = makePane();
    EXPECT_EQ(pane->identityLabel()->text(), "dev@tallowin.local");
    // The group is shown only after its read answers. Waiting for it also makes sure it has been
    // laid out before positions are compared.
    ASSERT_TRUE(waitUntil([&] { return pane->deletionGroup()->isVisible(); }));
    QWidget *hosted = pane->findChild<QWidget *>("hostedProjects");
    ASSERT_TRUE(hosted && hosted->isVisible());
    ASSERT_TRUE(pane->sessionGroup()->isVisible());
    // The widgets may sit in different parents, so their own y values cannot be compared. Mapping
    // each to the pane gives them a common origin.
    const auto top = [pane](QWidget *w) { return w->mapTo(pane, QPoint(0, 0)).y(); };
    EXPECT_LT(top(pane->identityLabel()), top(hosted));
    EXPECT_LT(top(hosted), top(pane->sessionGroup()));
    EXPECT_LT(top(pane->sessionGroup()), top(pane->deletionGroup()));
    EXPECT_EQ(pane->sessionGroup()->footnoteLabel()->text(),
              "Signing out removes your teams, personas and preferences from this computer. They "
              "come back when you sign in again here.");
    EXPECT_TRUE(pane->signOutButton()->isEnabled());
    EXPECT_FALSE(pane->signOutSpinner()->isVisible());
}

TEST_F(AccountPaneTest, signOutOnlyAsksAndCancelLeavesEverythingAsItWas)
{
    AccountSettingsView *pane = makePane();
    QTest::mouseClick(pane->signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ui.card() != nullptr; }));
    EXPECT_TRUE(pane->isConfirmingSignOut());
    const TWDialogSpec &shown = ui.center.request()->spec;
    EXPECT_EQ(shown.kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(shown.key, "signOut");
    EXPECT_EQ(shown.symbol, "rectangle.portrait.and.arrow.right");
    EXPECT_EQ(shown.scope, "Account");
    EXPECT_EQ(shown.title, "Sign out of Tallowin?");
    EXPECT_EQ(shown.body,
              "Your teams, personas and preferences are removed from this computer so nobody else "
              "signing in here can see them, and restored the next time you sign in on this "
              "computer. Signing in on a different computer starts fresh there.");
    EXPECT_EQ(shown.primary.title, "Sign out");
    EXPECT_EQ(shown.cancelTitle, "Cancel");

    QTest::mouseClick(ui.dialogButton("signOut", "cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ui.card() == nullptr; }));
    EXPECT_FALSE(pane->isConfirmingSignOut());
    EXPECT_FALSE(pane->isSigningOut());
    // The flush hook is part of signing out, so a count of zero shows that the press and the
    // cancel never started it.
    EXPECT_EQ(flushes, 0);
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_TRUE(pane->sessionGroup()->isVisible());
}

TEST_F(AccountPaneTest, signingOutShowsTheSpinnerThenDropsTheSignedInBlocksUntilTheNextSignIn)
{
    AccountSettingsView *pane = makePane();
    ASSERT_TRUE(waitUntil([&] { return pane->deletionGroup()->isVisible(); }));
    // Set before the dialog is confirmed, so the flush stops at the gate and the spinner state
    // lasts long enough to be checked.
    holdSignOut = true;
    QTest::mouseClick(pane->signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ui.card() != nullptr; }));
    QTest::mouseClick(ui.dialogButton("signOut", "primary"), Qt::LeftButton);

    // The hook counts and begins waiting in one run, so once the count is seen it is already
    // listening for the gate and opening it cannot be missed.
    ASSERT_TRUE(waitUntil([&] { return flushes == 1; }));
    EXPECT_TRUE(pane->isSigningOut());
    EXPECT_TRUE(pane->signOutSpinner()->isVisible());
    EXPECT_FALSE(pane->signOutButton()->isEnabled());
    // A second press while it runs does nothing.
    QTest::mouseClick(pane->signOutButton(), Qt::LeftButton);
    // The button is disabled during sign-out, so the click does not bring up a second dialog.
    EXPECT_EQ(ui.card(), nullptr);

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !pane->isSigningOut(); }));
    EXPECT_EQ(session.state(), AuthState::signedOut());
    EXPECT_EQ(pane->identityLabel()->text(), "Not signed in");
    EXPECT_FALSE(pane->sessionGroup()->isVisible());
    // The hosted block and the deletion group are taken out of the pane, while the session group
    // checked above stays in it and is merely hidden.
    EXPECT_EQ(pane->findChild<QWidget *>("hostedProjects"), nullptr);
    EXPECT_EQ(pane->deletionGroup(), nullptr);
    EXPECT_EQ(flushes, 1);

    // Signed in again, the deletion group reads its state afresh.
    runTask(session.signIn());
    ASSERT_TRUE(session.isSignedIn());
    // One build for the pane's creation and one for the new sign-in. The block is made anew, not
    // brought back.
    EXPECT_EQ(hostedBuilt, 2);
    ASSERT_TRUE(pane->deletionGroup());
    ASSERT_TRUE(waitUntil([&] { return pane->deletionGroup()->isVisible(); }));
    // The first group read once and the group built after signing in again read once more, so no
    // state is carried over from the earlier session.
    EXPECT_EQ(deletionReads(), 2);
    EXPECT_TRUE(pane->sessionGroup()->isVisible());
}

TEST_F(AccountPaneTest, anUnreadableDeletionStateKeepsTheGroupHiddenAndSignOutStillWorks)
{
    // Added before the pane exists, because the group sends its read as soon as it is built.
    stand.cloud->faults().add(Fault::status(500, "server_error", "Boom.").on("GET", deletionPath));
    AccountSettingsView *pane = makePane();
    ASSERT_TRUE(waitUntil([&] { return deletionReads() == 1; }));
    // The count rises when the request arrives, before its reply has been handled. The group is
    // hidden before and after, so there is no visible change to wait for and the reply gets a
    // fixed 50 ms.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(pane->deletionGroup()->isVisible());
    EXPECT_FALSE(pane->deletionGroup()->state());
    EXPECT_TRUE(pane->sessionGroup()->isVisible());
    // Called directly, past the dialog, to show that sign-out does not depend on the deletion
    // state having been read.
    runTask(pane->signOut());
    EXPECT_EQ(session.state(), AuthState::signedOut());
    EXPECT_EQ(pane->identityLabel()->text(), "Not signed in");
}

// The group's texts and records, without a window.

AccountDeletionPlanDTO::Workspace named(const QString &id, const QString &name)
{
    return {.workspaceId = id, .name = name};
}

TEST(AccountDeletionTexts, thePlanListsTransfersDeletesAndLeavesInReplyOrderThenTheFixedLines)
{
    const QString fixed
        = "• You leave every other workspace you're in. Messages you wrote there stay with them.\n"
          "• Keys you created stop working, and personas you published are removed.\n"
          "• Your sign-in is deleted, so this email can sign up again later.";
    const QString end = "\n\nUntil then everything keeps working, and you can cancel here.";
    // With an empty plan the three fixed lines remain, directly after the heading.
    EXPECT_EQ(AccountDeletionGroup::planText({}), "In 7 days, unless you cancel:\n" + fixed + end);

    AccountDeletionPlanDTO plan;
    // The fields are workspace id, name, new owner's id and new owner's name. The second entry has
    // no name for u3, so its line says "another member" and does not show the id.
    plan.transfer = {{"w1", "Alpha", "u2", "Ada"}, {"w2", "Beta", "u3", std::nullopt}};
    plan.remove = {named("w3", "Gamma"), named("w4", "Delta")};
    plan.leave = {named("w5", "Epsilon")};
    EXPECT_EQ(AccountDeletionGroup::planText(plan),
              "In 7 days, unless you cancel:\n"
              "• Alpha passes to Ada, who becomes its owner.\n"
              "• Beta passes to another member, who becomes its owner.\n"
              "• Gamma is deleted — nobody else is in it.\n"
              "• Delta is deleted — nobody else is in it.\n"
              "• You leave Epsilon; its other owner keeps it.\n"
                  + fixed + end);
}

TEST(AccountDeletionTexts, theFootnoteNamesThePurgeMomentOnlyWhenItReads)
{
    const QString sevenDays = "Deleting your account schedules it for removal in 7 days. You can "
                              "cancel here until then.";
    // Locale and time zone are passed in, so the expected date does not depend on the machine
    // running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    AccountDeletionStateDTO state;
    EXPECT_EQ(AccountDeletionGroup::footnoteText(state, english, utc), sevenDays);

    state.scheduled = {{"2026-03-04T05:06:07.089Z", "2026-03-11T05:06:07.089Z"}};
    const QString footnote = AccountDeletionGroup::footnoteText(state, english, utc);
    EXPECT_TRUE(footnote.startsWith("Your account is scheduled for deletion on "))
        << footnote.toStdString();
    EXPECT_TRUE(footnote.endsWith(". Until then everything keeps working."))
        << footnote.toStdString();
    // The date shown is the purge, March 11, and not the request seven days earlier on March 4.
    EXPECT_TRUE(footnote.contains("March 11, 2026")) << footnote.toStdString();
    EXPECT_TRUE(footnote.contains("5:06")) << footnote.toStdString();
    // In the user's time zone: 05:06 UTC is the evening before in Honolulu.
    EXPECT_TRUE(AccountDeletionGroup::footnoteText(state, english, QTimeZone("Pacific/Honolulu"))
                    .contains("March 10, 2026"));

    // The schedule is still set, but its date cannot be parsed. The text then falls back to the
    // one used without a schedule, so no broken date is displayed.
    state.scheduled->purgeAt = "next week";
    EXPECT_EQ(AccountDeletionGroup::footnoteText(state, english, utc), sevenDays);
}

TEST(AccountDeletionRecords, decodeByTheirExactKeys)
{
    // The result is empty when the body does not decode, which is what the checks below test for.
    const auto decode = [](const char *json) {
        return Json::decodeBody<AccountDeletionStateDTO>(QByteArray(json));
    };
    const char *emptyPlan = R"("plan": {"transfer": [], "delete": [], "leave": []})";
    // Joined, this is an object with "scheduled": null followed by the plan. The temporary byte
    // array lives until decode returns, so the pointer passed on stays valid for the call.
    const auto nullScheduled = decode(QByteArray("{\"scheduled\": null, ").append(emptyPlan) + "}");
    ASSERT_TRUE(nullScheduled);
    EXPECT_FALSE(nullScheduled->scheduled);
    const auto absent = decode(QByteArray("{").append(emptyPlan) + "}");
    ASSERT_TRUE(absent);
    // Leaving "scheduled" out means the same as null. The plan has no such default, as the noPlan
    // row further down shows.
    EXPECT_EQ(*absent, *nullScheduled);

    // The two key styles are both deliberate parts of the format: the schedule uses snake case and
    // the workspace entries camel case. The unknown key "extra" is ignored.
    const auto full = decode(R"({"scheduled": {"requested_at": "a", "purge_at": "b"},
        "plan": {"transfer": [{"workspaceId": "w1", "name": "Alpha", "toUserId": "u2",
                               "toName": null},
                              {"workspaceId": "w2", "name": "Beta", "toUserId": "u3",
                               "toName": "Ada"}],
                 "delete": [{"workspaceId": "w3", "name": "Gamma"}],
                 "leave": [{"workspaceId": "w4", "name": "Delta", "extra": 1}]}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->scheduled, (AccountDeletionStateDTO::Scheduled {"a", "b"}));
    EXPECT_EQ(full->plan.transfer[0].toName, std::nullopt);
    EXPECT_EQ(full->plan.transfer[1].toName, "Ada");
    // The JSON key "delete" is stored in remove, since delete is a reserved word in C++.
    EXPECT_EQ(full->plan.remove, (QList {named("w3", "Gamma")}));
    EXPECT_EQ(full->plan.leave, (QList {named("w4", "Delta")}));

    // Each row breaks one thing in an otherwise readable body: the key style of an entry or of the
    // schedule, a missing plan, a missing list, or a name that is a number. A single bad entry is
    // enough to reject the whole record.
    const struct
    {
        const char *name;
        const char *json;
    } undecodable[] = {
        {"snakeCaseEntry",
         R"({"plan": {"transfer": [], "delete": [{"workspace_id": "w", "name": "n"}],
             "leave": []}})"},
        {"camelCaseSchedule",
         R"({"scheduled": {"requestedAt": "a", "purgeAt": "b"},
             "plan": {"transfer": [], "delete": [], "leave": []}})"},
        {"noPlan", R"({"scheduled": null})"},
        {"planWithoutLeave", R"({"plan": {"transfer": [], "delete": []}})"},
        {"nameNotText",
         R"({"plan": {"transfer": [], "delete": [{"workspaceId": "w", "name": 3}],
             "leave": []}})"},
    };
    for (const auto &row : undecodable)
        EXPECT_FALSE(decode(row.json)) << row.name;
}

// The group against the stand-in.
class AccountDeletionGroupTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(stand.cloud); }

    // Creating the group also starts its first read, so faults and server data meant for that read
    // have to be in place before this is called.
    AccountDeletionGroup *makeGroup()
    {
        auto *group = new AccountDeletionGroup(stand.client.get(), ui.help, ui.center, &ui.window);
        ui.layout->addWidget(group);
        ui.layout->addStretch();
        ui.window.show();
        return group;
    }

    int received(const QByteArray &method) const
    {
        return stand.cloud->countReceived(method, deletionPath);
    }

    static QByteArray envelope(const char *data)
    {
        // Canned replies need the same outer shape as real ones: {"cancelled": false} becomes
        // {"data": {"cancelled": false}, "meta": {...}}.
        return QByteArray(R"({"data": )") + data + R"(, "meta": {"request_id": "req-1"}})";
    }

    // Declared before ui, so the group in the window is destroyed before the client it holds a
    // pointer to.
    TestSupport::StandInClient stand;
    DialogWindow ui;
};

TEST_F(AccountDeletionGroupTest, schedulingShowsThePurgeDateAndKeepingReloads)
{
    auto &state = stand.cloud->state();
    // A second member gives the plan someone to take over the workspace. The dialog text below is
    // built from the group's first read, so this has to be in place before the group exists.
    state.workspace(stand.ws)->roles.insert("u-ada", "member");
    state.area<LocalCloud::AccountDeletions>().displayNames.insert("u-ada", "Ada");
    AccountDeletionGroup *group = makeGroup();
    EXPECT_FALSE(group->isVisible()); // nothing until the first read answers
    ASSERT_TRUE(waitUntil([&] { return group->isVisible(); }));
    EXPECT_TRUE(group->deleteButton()->isVisible());
    EXPECT_FALSE(group->keepButton()->isVisible());
    EXPECT_EQ(group->group()->footnoteLabel()->text(),
              "Deleting your account schedules it for removal in 7 days. You can cancel here "
              "until then.");

    QTest::mouseClick(group->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ui.card() != nullptr; }));
    const TWDialogSpec &shown = ui.center.request()->spec;
    EXPECT_EQ(shown.key, "accountDelete");
    EXPECT_EQ(shown.title, "Delete your account?");
    EXPECT_EQ(shown.symbol, "person.crop.circle.badge.xmark");
    EXPECT_TRUE(shown.body.startsWith(
        "In 7 days, unless you cancel:\n• Talk passes to Ada, who becomes its owner.\n"))
        << shown.body.toStdString();

    // The held reply keeps the request under way, so the busy state can be checked without racing
    // the server. The fault has to be added before the click that sends the POST.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("POST", deletionPath));
    QTest::mouseClick(ui.dialogButton("accountDelete", "primary"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return group->isBusy(); }));
    // The confirmation is over by the time the request runs, so the two states do not overlap.
    EXPECT_FALSE(group->isConfirming());
    EXPECT_TRUE(group->spinner()->isVisible());
    EXPECT_FALSE(group->deleteButton()->isEnabled());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !group->isBusy(); }));
    // Both levels are checked first: there may be no state at all, or a state without a schedule.
    ASSERT_TRUE(group->state() && group->state()->scheduled);
    EXPECT_TRUE(group->keepButton()->isVisible());
    EXPECT_FALSE(group->deleteButton()->isVisible());
    EXPECT_TRUE(group->group()->footnoteLabel()->text().startsWith(
        "Your account is scheduled for deletion on "));
    EXPECT_EQ(received("GET"), 1); // the reply is shown as it came, with no read after it

    QTest::mouseClick(group->keepButton(), Qt::LeftButton);
    // Neither condition is enough alone. The second GET is counted before its reply has been
    // shown, and the group may not be busy yet just after the click.
    ASSERT_TRUE(waitUntil([&] { return received("GET") == 2 && !group->isBusy(); }));
    EXPECT_EQ(received("DELETE"), 1);
    EXPECT_EQ(ui.card(), nullptr); // keeping asks nothing
    EXPECT_FALSE(group->state()->scheduled);
    EXPECT_TRUE(group->deleteButton()->isVisible());
}

TEST_F(AccountDeletionGroupTest, cancellingTheDialogSendsNothing)
{
    AccountDeletionGroup *group = makeGroup();
    ASSERT_TRUE(waitUntil([&] { return group->isVisible(); }));
    QTest::mouseClick(group->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ui.card() != nullptr; }));
    QTest::mouseClick(ui.dialogButton("accountDelete", "cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !group->isConfirming(); }));
    EXPECT_EQ(received("POST"), 0);
    // The state from the first read is still there and unchanged, as no request was sent that
    // could replace it.
    EXPECT_FALSE(group->state()->scheduled);
}

TEST_F(AccountDeletionGroupTest, aFailedScheduleShowsTheTextUntilTheNextAttempt)
{
    AccountDeletionGroup *group = makeGroup();
    ASSERT_TRUE(waitUntil([&] { return group->isVisible(); }));
    // This fault answers a single request: the second POST further down succeeds without the fault
    // being removed.
    stand.cloud->faults().add(Fault::status(500, "server_error", "Boom.").on("POST", deletionPath));
    // Sends without the dialog, and runTask returns once the attempt has finished, so the checks
    // need no waiting.
    runTask(group->send(HTTPMethod::Post));
    EXPECT_EQ(group->error(), "That didn't work. Try again.");
    EXPECT_TRUE(group->errorLabel()->isVisible());
    EXPECT_EQ(group->errorLabel()->text(), "That didn't work. Try again.");
    // A failed attempt leaves the last read state in place, and the delete button can be used for
    // another try.
    EXPECT_FALSE(group->state()->scheduled);
    EXPECT_TRUE(group->deleteButton()->isEnabled());

    // A later read leaves it standing; the next attempt clears it.
    runTask(group->load());
    EXPECT_TRUE(group->errorLabel()->isVisible());
    runTask(group->send(HTTPMethod::Post));
    EXPECT_FALSE(group->error());
    EXPECT_FALSE(group->errorLabel()->isVisible());
    EXPECT_TRUE(group->state()->scheduled);

    // A failed cancel keeps the schedule on screen.
    stand.cloud->faults().add(
        Fault::status(500, "server_error", "Boom.").on("DELETE", deletionPath));
    runTask(group->send(HTTPMethod::Delete));
    EXPECT_EQ(group->error(), "That didn't work. Try again.");
    // The schedule is dropped only when a reload says so, which means a failed DELETE leaves the
    // keep button available.
    EXPECT_TRUE(group->state()->scheduled);
    EXPECT_TRUE(group->keepButton()->isVisible());
}

TEST_F(AccountDeletionGroupTest, aCancelSaidFalseStillReloadsAndTheReloadDecides)
{
    AccountDeletionGroup *group = makeGroup();
    ASSERT_TRUE(waitUntil([&] { return group->isVisible(); }));
    runTask(group->send(HTTPMethod::Post));
    ASSERT_TRUE(group->state()->scheduled);
    // The canned reply goes out in place of the server's own handling, so the schedule on the
    // server is untouched.
    stand.cloud->faults().add(
        Fault::reply(200, envelope(R"({"cancelled": false})")).on("DELETE", deletionPath));
    runTask(group->send(HTTPMethod::Delete));
    // A cancel answered with false is not treated as a failure. The group reads again and shows
    // what that read reports.
    EXPECT_FALSE(group->error());
    EXPECT_EQ(received("GET"), 2);
    // The stand-in never saw the cancel, so the reload still reports the schedule.
    EXPECT_TRUE(group->state()->scheduled);
}

TEST_F(AccountDeletionGroupTest, anUnreadableOrFailedReadHidesTheGroup)
{
    const struct
    {
        const char *name;
        Fault fault;
    } cases[] = {
        {"serverError", Fault::status(500, "server_error", "Boom.")},
        {"snakeCasePlan", Fault::reply(200, envelope(R"({"scheduled": null, "plan": {"transfer": [],
             "delete": [{"workspace_id": "w", "name": "n"}], "leave": []}})"))},
        {"noPlan", Fault::reply(200, envelope(R"({"scheduled": null})"))},
    };
    AccountDeletionGroup *group = makeGroup();
    for (const auto &row : cases) {
        // Each case starts with a read that succeeds. It brings back the group the previous case
        // hid, so the check at the end sees this case's own effect.
        runTask(group->load());
        ASSERT_TRUE(group->isVisible()) << row.name;
        // Copied out of the const table so that on() can aim it at the GET.
        Fault fault = row.fault;
        stand.cloud->faults().add(fault.on("GET", deletionPath));
        runTask(group->load());
        // The earlier good state is discarded as well as hidden, so a failed read does not leave
        // old data behind.
        EXPECT_FALSE(group->state()) << row.name;
        EXPECT_FALSE(group->isVisible()) << row.name;
    }
}

TEST_F(AccountDeletionGroupTest, aScheduleWhosePurgeDateDoesNotReadStillOffersKeeping)
{
    // The date is carried as text, so "soon" still decodes and the schedule counts as present.
    // Only turning it into a date fails, which affects the footnote and not the choice of button.
    stand.cloud->faults().add(
        Fault::reply(200, envelope(R"({"scheduled": {"requested_at": "x", "purge_at": "soon"},
            "plan": {"transfer": [], "delete": [], "leave": []}})"))
            .on("GET", deletionPath));
    AccountDeletionGroup *group = makeGroup();
    ASSERT_TRUE(waitUntil([&] { return group->isVisible(); }));
    EXPECT_TRUE(group->keepButton()->isVisible());
    EXPECT_EQ(group->group()->footnoteLabel()->text(),
              "Deleting your account schedules it for removal in 7 days. You can cancel here "
              "until then.");
}

TEST_F(AccountDeletionGroupTest, withoutAClientNothingIsAskedOrShown)
{
    // A local variable with the window as parent. It is destroyed at the end of the test, before
    // the fixture's window, and takes itself off the window's children, so it is not deleted
    // twice.
    AccountDeletionGroup group(nullptr, ui.help, ui.center, &ui.window);
    ui.layout->addWidget(&group);
    ui.window.show();
    // With a null client both calls finish without a request. No read ever answers, so the group
    // stays hidden even though its window is shown.
    runTask(group.load());
    runTask(group.send(HTTPMethod::Post));
    EXPECT_FALSE(group.isVisible());
    EXPECT_FALSE(group.isBusy());
    EXPECT_EQ(received("GET") + received("POST"), 0);
}

} // namespace

} // namespace account_settings_view_test
