/*
 * Drives the view model of the connections list against a service double, a fixed clock and a
 * defaults file of its own. refresh builds one row per tool; connect, requestRepair and
 * requestDisconnect queue a plan when files must change; approvePending and dismissPending settle
 * the plan shown and bring up the next. Check results go into the rows and the verification store.
 * A test fills the double before the call that reads it, then looks at the rows, the plan shown
 * and the recorded calls. A true runTask only means that the task finished, not that the action
 * succeeded.
 */
#include "foundation/user_defaults.h"
#include "installers/sources/sources_view_model.h"
#include "sources_service_double.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::runTask;
using Kind = SourcesViewModel::PendingPlan::Kind;

// The texts before and after differ, which is what makes the plan wait for approval. A plan whose
// two texts are equal needs none, as the Codex test further down shows.
ConfigPlan changingPlan(ClientID client, const QString &path)
{
    return {client,
            {ConfigChange {path, QStringLiteral("{}"), QStringLiteral("{\"a\": 1}"),
                           QStringLiteral("Add the Tallowin server")}}};
}

// A model over the in-memory service, its verifications in a defaults file of its own and
// its clock held at one moment.
struct SourcesViewModelTest : testing::Test
{
    // Member order matters: defaults takes its path from the folder, and model, declared last, is
    // destroyed first, while the service, the clock value and the defaults it was given still
    // exist.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.conf")};
    SourcesServiceDouble service;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::unique_ptr<SourcesViewModel> model;

    void SetUp() override { makeModel(); }
    void makeModel(const QString &workspace = QStringLiteral("ws-1"))
    {
        // The clock reads the fixture's now at each call, so a test moves the model's time by
        // assigning to now. Calling makeModel again replaces the model but keeps the service and
        // the stored results.
        model = std::make_unique<SourcesViewModel>(
            service, workspace, [this] { return now; }, SourceVerificationStore(defaults));
    }
    const SourceRow &row(ClientID client) const
    {
        for (const SourceRow &r : model->sourceRows()) {
            if (r.client == client)
                return r;
        }
        static const SourceRow none;
        // Marks the test as failed and hands back an empty row, so that a missing tool is reported
        // by name and the caller still has a row to read.
        ADD_FAILURE() << "no row for " << clientIDText(client).toStdString();
        return none;
    }
    // Two tools detected with files that need our entry.
    void twoToolsNeedChanges()
    {
        // Claude gets the install path /home/p/.claude and a plan for /home/p/.claude/mcp.json,
        // and Cursor likewise. No status is set, so connecting them is a first connection and not
        // a repair.
        for (const ClientID client : {ClientID::Claude, ClientID::Cursor}) {
            service.installPaths[client] = QStringLiteral("/home/p/.") + clientIDText(client);
            service.repairPlans.insert_or_assign(client,
                                                 changingPlan(client,
                                                              QStringLiteral("/home/p/.")
                                                                  + clientIDText(client)
                                                                  + QStringLiteral("/mcp.json")));
        }
    }
};

TEST_F(SourcesViewModelTest, BuildsFourRowsInToolOrderEvenWithoutAWorkspace)
{
    makeModel(QString());
    ASSERT_TRUE(runTask(model->refresh()));
    ASSERT_EQ(model->sourceRows().size(), 4);
    QList<ClientID> order;
    for (const SourceRow &r : model->sourceRows())
        order.append(r.client);
    EXPECT_EQ(order, QList<ClientID>(allClientIDs.begin(), allClientIDs.end()));
    EXPECT_EQ(row(ClientID::Cursor).state, SourceConnectionState::notInstalled());
    // Filled in even for a tool that is not installed.
    EXPECT_EQ(row(ClientID::Cursor).helperVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(model->lastRefreshed(), now);
    EXPECT_FALSE(model->isOffline());
}

TEST_F(SourcesViewModelTest, ConnectingTwoToolsThatNeedChangesShowsTheirPlansOneAfterTheOther)
{
    twoToolsNeedChanges();
    ASSERT_TRUE(runTask(model->refresh()));
    // Attached after the refresh, so it counts only what the two connects emit. One signal is
    // expected for two plans, because the second joins the queue without changing the plan shown.
    QSignalSpy shown(model.get(), &SourcesViewModel::pendingApprovalChanged);
    ASSERT_TRUE(runTask(model->connect(ClientID::Claude)));
    ASSERT_TRUE(runTask(model->connect(ClientID::Cursor)));
    // Claude's plan is shown first; Cursor's waits behind it and nothing was verified.
    ASSERT_TRUE(model->pendingApproval());
    EXPECT_EQ(model->pendingApproval()->client, ClientID::Claude);
    // Never connected: a connection, not a repair.
    EXPECT_EQ(model->pendingApproval()->kind, Kind::Connect);
    EXPECT_FALSE(model->pendingApproval()->offerRevoke);
    EXPECT_EQ(shown.count(), 1);
    // The check has to follow the file change, so a plan that still waits must not have led to
    // one.
    EXPECT_FALSE(service.calls.contains("verifyConnection claude"));

    // The outer optional says that the task finished, the inner one carries the error, so a filled
    // outer with an empty inner is success. ASSERT_TRUE on the outer alone would also pass for an
    // approval that failed.
    ASSERT_EQ(runTask(model->approvePending(false)),
              std::optional<std::optional<SourcesError>>(std::optional<SourcesError>()));
    ASSERT_TRUE(model->pendingApproval());
    EXPECT_EQ(model->pendingApproval()->client, ClientID::Cursor);
    EXPECT_TRUE(service.calls.contains("verifyConnection claude"));

    ASSERT_TRUE(runTask(model->approvePending(false)));
    EXPECT_FALSE(model->pendingApproval());
    ASSERT_EQ(service.appliedPlans.size(), 2);
    EXPECT_EQ(service.appliedPlans[0].client, ClientID::Claude);
    EXPECT_EQ(service.appliedPlans[1].client, ClientID::Cursor);
    EXPECT_EQ(model->verifications().at(ClientID::Cursor).kind, SourceVerification::Kind::Verified);
}

// Starts a wait for the tool's decision; `resumed` runs when it ends.
std::shared_ptr<bool> waitForDecision(
    SourcesViewModel &model, ClientID client, std::function<void()> resumed = [] {})
{
    // Shared by the caller and the coroutine, because the coroutine can outlive this call.
    auto done = std::make_shared<bool>(false);
    // Takes its inputs as parameters because those are kept in the coroutine's frame. Captures
    // would live in the lambda, a temporary that is gone at the end of this statement while the
    // wait may still be suspended. QCoro starts the task at once and lets it run on although the
    // returned task is dropped.
    [](QCoro::Task<> wait, std::shared_ptr<bool> out, std::function<void()> then) -> QCoro::Task<> {
        co_await std::move(wait);
        // Runs before the flag is set, so a test that sees the flag can rely on what the callback
        // recorded.
        then();
        *out = true;
    }(model.decided(client), done, std::move(resumed));
    return done;
}

TEST_F(SourcesViewModelTest, AWaitForAToolsDecisionEndsOnceItsApprovedPlanIsCheckedOrDismissed)
{
    twoToolsNeedChanges();
    ASSERT_TRUE(runTask(model->refresh()));
    EXPECT_TRUE(runTask(model->decided(ClientID::Claude))) << "nothing waits: at once";
    ASSERT_TRUE(runTask(model->connect(ClientID::Claude)));
    ASSERT_TRUE(runTask(model->connect(ClientID::Cursor)));
    bool checkedFirst = false;
    const auto claude = waitForDecision(*model, ClientID::Claude, [&] {
        // Looks at the calls at the moment the wait ends, which proves the order. Looking
        // afterwards would only show that both things happened.
        checkedFirst = service.calls.contains(QStringLiteral("verifyConnection claude"));
    });
    const auto cursor = waitForDecision(*model, ClientID::Cursor);
    // Gives the event loop time to resume a waiter too early. Without it the two checks below
    // could pass although the waits were about to end.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(*claude);
    EXPECT_FALSE(*cursor);

    // Approved: the wait ends once the tool was checked; the other tool's wait goes on.
    ASSERT_TRUE(runTask(model->approvePending(false)));
    // The waiter may resume in a later turn of the event loop, after approvePending has returned.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *claude; }));
    EXPECT_TRUE(checkedFirst);
    EXPECT_FALSE(*cursor);

    // A failed apply leaves the plan waiting, and the wait with it; dismissing ends it.
    service.applyFailures.insert_or_assign(ClientID::Cursor,
                                           InstallerError::concurrentEdit(QStringLiteral("/a")));
    // Passes although the apply fails, because the task still finishes; the error is in the inner
    // optional.
    ASSERT_TRUE(runTask(model->approvePending(false)));
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(*cursor);
    model->dismissPending();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return *cursor; }));

    // A wait still going as the model goes ends once it is gone: the waiter, guarding the
    // model as the program's callers do, finds it gone rather than half torn down.
    ASSERT_TRUE(runTask(model->connect(ClientID::Claude)));
    // A QPointer becomes null in the QObject destructor, which runs after the members of the
    // derived class are gone. A waiter resumed from the model's own destructor body would still
    // find it set.
    QPointer<SourcesViewModel> guard = model.get();
    // Empty until the waiter has run, so a wait that did not resume is not mistaken for one that
    // found the model alive.
    std::optional<bool> goneOnResume;
    const auto last
        = waitForDecision(*model, ClientID::Claude, [&] { goneOnResume = guard.isNull(); });
    model.reset();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return *last; }));
    EXPECT_EQ(goneOnResume, true);
}

TEST_F(SourcesViewModelTest, ANewRequestForTheSameToolReplacesItsPlanAndCancellingShowsTheNext)
{
    twoToolsNeedChanges();
    ASSERT_TRUE(runTask(model->requestRepair(ClientID::Claude)));
    ASSERT_TRUE(runTask(model->requestRepair(ClientID::Cursor)));
    const QUuid first = model->pendingApproval()->id;
    // Claude's plan is in front and Cursor's behind it. The new request takes over Claude's place
    // instead of joining the end, and the changed id marks it as a different plan.
    ASSERT_TRUE(runTask(model->requestDisconnect(ClientID::Claude, true)));
    // Still Claude's turn, now with the disconnect plan.
    ASSERT_TRUE(model->pendingApproval());
    EXPECT_EQ(model->pendingApproval()->client, ClientID::Claude);
    EXPECT_EQ(model->pendingApproval()->kind, Kind::Disconnect);
    EXPECT_TRUE(model->pendingApproval()->offerRevoke);
    EXPECT_NE(model->pendingApproval()->id, first);

    // Drops only the plan shown; Cursor's comes up without another request.
    model->dismissPending();
    ASSERT_TRUE(model->pendingApproval());
    EXPECT_EQ(model->pendingApproval()->client, ClientID::Cursor);
    model->dismissPending();
    EXPECT_FALSE(model->pendingApproval());
    EXPECT_TRUE(service.appliedPlans.isEmpty());
}

TEST_F(SourcesViewModelTest, AToolWhoseFilesAlreadyMatchIsVerifiedAtOnce)
{
    service.installPaths[ClientID::Codex] = QStringLiteral("/home/p/.codex");
    service.statuses[ClientID::Codex] = ClientInstallStatus::configured();
    // Its plan only rewrites what is already there.
    service.repairPlans.insert_or_assign(
        ClientID::Codex,
        ConfigPlan {
            ClientID::Codex,
            {ConfigChange {QStringLiteral("/home/p/.codex/config.toml"), QStringLiteral("x = 1\n"),
                           QStringLiteral("x = 1\n"), QStringLiteral("Nothing")}}});
    service.verifications[ClientID::Codex] = SourceVerification::verified(now);
    ASSERT_TRUE(runTask(model->refresh()));
    // The change has "x = 1" on both sides, so there is nothing to approve and connect goes on to
    // the check within this one call.
    ASSERT_TRUE(runTask(model->connect(ClientID::Codex)));
    EXPECT_FALSE(model->pendingApproval());
    EXPECT_EQ(row(ClientID::Codex).state, SourceConnectionState::connected(now));
    EXPECT_EQ(row(ClientID::Codex).lastVerified, now);
    // The result is kept for the next launch.
    EXPECT_EQ(SourceVerificationStore(defaults).load("ws-1").at(ClientID::Codex),
              SourceVerification::verified(now));
}

TEST_F(SourcesViewModelTest, AFailedConnectRecordsTheTextAsAFailedCheckAndAnActionError)
{
    service.provisionFailures.insert_or_assign(ClientID::Cursor, APIError::rateLimited());
    ASSERT_TRUE(runTask(model->connect(ClientID::Cursor)));
    const QString text
        = QStringLiteral("Too many setup attempts. Wait a minute and try Connect again.");
    // One text goes to three places: the line shown for the tool, the result in the model and the
    // result in the store.
    EXPECT_EQ(model->actionError(ClientID::Cursor), text);
    EXPECT_EQ(model->verifications().at(ClientID::Cursor), SourceVerification::failed(now, text));
    EXPECT_EQ(SourceVerificationStore(defaults).load("ws-1").at(ClientID::Cursor),
              SourceVerification::failed(now, text));
    // It refreshed.
    EXPECT_EQ(model->sourceRows().size(), 4);
    // A later successful check clears the line.
    ASSERT_TRUE(runTask(model->verify(ClientID::Cursor)));
    EXPECT_FALSE(model->actionError(ClientID::Cursor));
}

TEST_F(SourcesViewModelTest, AnOfflineRefreshKeepsTheActivityAndTheTimeOfTheLastReachedRefresh)
{
    WorkspaceSourceActivityDTO cursor;
    cursor.provider = QStringLiteral("cursor-mcp");
    cursor.lastWriteAt = QStringLiteral("2026-03-01T11:00:00.000Z");
    service.activity = QList<WorkspaceSourceActivityDTO> {cursor};
    ASSERT_TRUE(runTask(model->refresh()));
    // A copy, because the comparison after the next refresh needs the state as it was before.
    const SourceActivityState active = row(ClientID::Cursor).activity;
    ASSERT_EQ(active.kind, SourceActivityState::Kind::Active);
    const QDateTime reached = now;

    // At 12:10 the last reached refresh must still read 12:00. The write at 11:00 is within a day
    // of both moments, so its age cannot change the activity.
    now = now.addSecs(600);
    service.activity = APIError::offline();
    ASSERT_TRUE(runTask(model->refresh()));
    EXPECT_TRUE(model->isOffline());
    EXPECT_EQ(model->lastRefreshed(), reached);
    for (const SourceRow &r : model->sourceRows())
        EXPECT_TRUE(r.fromCache) << r.id().toStdString();
    EXPECT_EQ(row(ClientID::Cursor).activity, active);

    // A server error is no offline: no activity, not cached, and the time advances.
    service.activity = APIError::server("boom", "It broke");
    ASSERT_TRUE(runTask(model->refresh()));
    EXPECT_FALSE(model->isOffline());
    EXPECT_EQ(model->lastRefreshed(), now);
    EXPECT_FALSE(row(ClientID::Cursor).fromCache);
    EXPECT_EQ(row(ClientID::Cursor).activity, SourceActivityState::neverObserved());
}

TEST_F(SourcesViewModelTest, AnOfflineFirstRefreshLeavesNoTimeAndNoActivity)
{
    service.activity = APIError::offline();
    ASSERT_TRUE(runTask(model->refresh()));
    // No earlier refresh reached the server, so there is no time or activity to keep, but the four
    // rows are still built.
    EXPECT_FALSE(model->lastRefreshed());
    ASSERT_EQ(model->sourceRows().size(), 4);
    for (const SourceRow &r : model->sourceRows()) {
        EXPECT_TRUE(r.fromCache);
        EXPECT_EQ(r.activity, SourceActivityState::neverObserved());
    }
}

TEST_F(SourcesViewModelTest, DisconnectAllWithEveryStepFailingReturnsFourLinesInToolOrder)
{
    twoToolsNeedChanges();
    // Puts a plan on show first, so the check for no pending approval near the end proves that
    // disconnectAll clears it.
    ASSERT_TRUE(runTask(model->requestRepair(ClientID::Claude)));
    // Two kinds of failure are mixed: Claude and Codex get no disconnect plan at all, while the
    // changes for Claude Desktop and Cursor cannot be applied. Each failure must give its own line
    // without stopping the tools after it.
    service.disconnectPlans.insert_or_assign(
        ClientID::Claude,
        SourcesResult<ConfigPlan>(SourcesError(InstallerError::io("unknown client"))));
    service.disconnectPlans.insert_or_assign(
        ClientID::Codex,
        SourcesResult<ConfigPlan>(SourcesError(InstallerError::io("unknown client"))));
    service.applyFailures.insert_or_assign(ClientID::ClaudeDesktop,
                                           InstallerError::concurrentEdit(QStringLiteral("/a")));
    service.applyFailures.insert_or_assign(ClientID::Cursor,
                                           InstallerError::concurrentEdit(QStringLiteral("/b")));
    const auto lines = runTask(model->disconnectAll());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4);
    EXPECT_TRUE((*lines)[0].startsWith("Claude Code: ")) << (*lines)[0].toStdString();
    EXPECT_TRUE((*lines)[1].startsWith("Claude Desktop: "));
    EXPECT_TRUE((*lines)[2].startsWith("Cursor (IDE & Agent): "));
    EXPECT_TRUE((*lines)[3].startsWith("Codex: "));
    EXPECT_EQ((*lines)[0],
              QStringLiteral("Claude Code: ")
                  + sourcesErrorDescription(InstallerError::io("unknown client")));
    EXPECT_FALSE(model->pendingApproval());
    // Claude Code and the desktop app share this credential and neither was disconnected, so it
    // must stay.
    EXPECT_FALSE(service.calls.contains("revokeCredential claude"));
}

TEST_F(SourcesViewModelTest, AFailedRevocationLeavesTheFilesChangedAndThePlanShown)
{
    service.statuses[ClientID::Cursor] = ClientInstallStatus::configured();
    service.installPaths[ClientID::Cursor] = QStringLiteral("/home/p/.cursor");
    service.verifications[ClientID::Cursor] = SourceVerification::verified(now);
    // Puts a passed check on record, so that the end of the test can show it being forgotten.
    ASSERT_TRUE(runTask(model->verify(ClientID::Cursor)));
    service.revokeFailures.insert_or_assign(ClientID::Cursor,
                                            BrokerError(BrokerError::Kind::KeychainLocked));
    ASSERT_TRUE(runTask(model->requestDisconnect(ClientID::Cursor, true)));
    // Passing true asks for the credential to be revoked as well. The files come first: the plan
    // has already been applied when the revocation fails and the error comes back in the inner
    // optional.
    const auto failed = runTask(model->approvePending(true));
    ASSERT_TRUE(failed && *failed);
    EXPECT_EQ(service.appliedPlans.size(), 1);
    // The plan stays, so the person can decide again, here without revoking. The check stays on
    // record until the disconnect has gone through.
    ASSERT_TRUE(model->pendingApproval());
    EXPECT_EQ(model->verifications().count(ClientID::Cursor), 1u);

    // Without revoking, the disconnect goes through and forgets the check.
    ASSERT_TRUE(runTask(model->approvePending(false)));
    EXPECT_FALSE(model->pendingApproval());
    EXPECT_EQ(model->verifications().count(ClientID::Cursor), 0u);
}

TEST_F(SourcesViewModelTest, VerifyUnverifiedChecksOnlyConfiguredUnverifiedRows)
{
    service.statuses[ClientID::Claude] = ClientInstallStatus::configured();
    service.statuses[ClientID::Cursor] = ClientInstallStatus::configured();
    service.installPaths[ClientID::Claude] = QStringLiteral("/home/p/.claude");
    service.installPaths[ClientID::Cursor] = QStringLiteral("/home/p/.cursor");
    // A configured tool with a passed check but no credential reads as not yet verified, so the
    // credential is needed for a checked tool to drop out of the next round.
    service.credentials[ClientID::Claude] = true;
    service.credentials[ClientID::Cursor] = true;
    ASSERT_TRUE(runTask(model->refresh()));
    ASSERT_TRUE(runTask(model->verify(ClientID::Claude)));
    // Forgets the direct check of Claude above, which would otherwise turn up in the filtered
    // list.
    service.calls.clear();
    ASSERT_TRUE(runTask(model->verifyUnverified()));
    EXPECT_EQ(service.calls.filter("verifyConnection"), QStringList {"verifyConnection cursor"});
    service.calls.clear();
    ASSERT_TRUE(runTask(model->verifyUnverified()));
    // Cursor passed its check in the round before, so nothing is left to do.
    EXPECT_TRUE(service.calls.filter("verifyConnection").isEmpty());
}

TEST_F(SourcesViewModelTest, TheWizardsRowsTellWhichToolsAreConnectedAndWhichInstalled)
{
    service.statuses[ClientID::Cursor] = ClientInstallStatus::configured();
    service.installPaths[ClientID::Cursor] = QStringLiteral("/home/p/.cursor");
    service.credentials[ClientID::Cursor] = true;
    ASSERT_TRUE(runTask(model->verify(ClientID::Cursor)));
    // The calls go through the SourcesViewing interface, whose rows keep the tool order: index 2
    // is Cursor and index 0 is Claude.
    SourcesViewing &wizard = *model;
    ASSERT_TRUE(runTask(wizard.refresh()));
    const QList<SourcesViewing::Row> rows = wizard.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2], (SourcesViewing::Row {ClientID::Cursor, true, true}));
    EXPECT_EQ(rows[0], (SourcesViewing::Row {ClientID::Claude, false, false}));
}

// A refresh that read a tool's files before it was connected, and ends after, leaves it
// connected: at start-up the program's own refresh may still be reading when a person connects.
TEST_F(SourcesViewModelTest, ARefreshThatReadBeforeAConnectEndsWithoutUndoingIt)
{
    twoToolsNeedChanges();
    service.verifications[ClientID::Claude] = SourceVerification::verified(now);
    ASSERT_TRUE(runTask(model->refresh()));
    // Makes the double hold back Claude's status until statusGate opens. The connect and the
    // approval below finish with the gate still shut, so the refresh is the one left waiting.
    service.holdStatusOf = ClientID::Claude;
    // A QCoro task runs up to its first suspension as soon as it is created, so this refresh is
    // under way before the connect starts.
    QCoro::Task<> begunBefore = model->refresh();
    ASSERT_TRUE(runTask(model->connect(ClientID::Claude)));
    ASSERT_TRUE(model->pendingApproval());
    // Changed only now, after the held refresh began reading. Set any earlier, that refresh would
    // have nothing outdated to bring back.
    service.statuses[ClientID::Claude] = ClientInstallStatus::configured();
    ASSERT_TRUE(runTask(model->approvePending(false)));
    ASSERT_EQ(row(ClientID::Claude).state, SourceConnectionState::connected(now));

    service.statusGate.open();
    // The old reading arrives last and must lose to the newer result. Taken over as it is, it
    // would turn Claude back into a tool that is detected but not connected.
    ASSERT_TRUE(runTask(std::move(begunBefore)));
    EXPECT_EQ(row(ClientID::Claude).state, SourceConnectionState::connected(now));
    EXPECT_TRUE(anyInstalledToolConnected(model->rows()));
    // The next refresh reads the files as they are now.
    ASSERT_TRUE(runTask(model->refresh()));
    EXPECT_EQ(row(ClientID::Claude).state, SourceConnectionState::connected(now));
}

// And a check that read the files before a refresh read them again leaves the refresh's row.
TEST_F(SourcesViewModelTest, ACheckThatReadBeforeARefreshEndsWithoutUndoingIt)
{
    service.installPaths[ClientID::Codex] = QStringLiteral("/home/p/.codex");
    service.statuses[ClientID::Codex] = ClientInstallStatus::configured();
    service.verifications[ClientID::Codex] = SourceVerification::verified(now);
    ASSERT_TRUE(runTask(model->refresh()));
    service.holdStatusOf = ClientID::Codex;
    // This time the connect is held and the refresh overtakes it. It starts while Codex is still
    // configured and installed.
    QCoro::Task<> checking = model->connect(ClientID::Codex);
    // Meanwhile the tool is removed, and a refresh reads that.
    service.installPaths.remove(ClientID::Codex);
    service.statuses.remove(ClientID::Codex);
    // Finishes with the gate shut and finds the tool gone.
    ASSERT_TRUE(runTask(model->refresh()));
    ASSERT_EQ(row(ClientID::Codex).state.kind, SourceConnectionState::Kind::NotInstalled);

    service.statusGate.open();
    ASSERT_TRUE(runTask(std::move(checking)));
    // The double still reports a passed check for Codex, so a connect that built the row from its
    // own earlier reading would show a removed tool as connected.
    EXPECT_EQ(row(ClientID::Codex).state.kind, SourceConnectionState::Kind::NotInstalled);
    EXPECT_FALSE(anyInstalledToolConnected(model->rows()));
}

} // namespace
