/*
 * Builds the program's whole context with AppContext::makeDefault() and checks what its debug
 * snapshot reports. Most tests change one of the context's stores, or a file a reader looks at,
 * and then ask for the document again; it is put together on request, so the change shows without
 * a refresh. The credential and configuration readers are called directly through inputs(),
 * because the document does not consult them while no workspace is selected. The check for an open
 * main window needs no context and works on plain QWindow objects.
 */
#include "api/credentials/credential_broker.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/debug_state_readers.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "application_info_keys.h"
#include "diagnostics/diagnostics_services.h"
#include "foundation/user_defaults.h"
#include "installers/installer_services.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QWindow>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace debug_state_readers_test {

namespace {

// The API address is a port on this machine, so requests do not go out to a real service. The last
// value ends in a new UUID, which keeps what one context stores under that name apart from other
// contexts and earlier runs. The defaults file has the same path on each call.
AppContext::Environment offline()
{
    return {TestSupport::applicationInfoWith(
                {{ApplicationInfo::apiBaseURLKey, QStringLiteral("http://127.0.0.1:9")}}),
            TestSupport::testHome() + QStringLiteral("/defaults.conf"),
            QStringLiteral("com.tallowin.Test.state.")
                + QUuid::createUuid().toString(QUuid::Id128)};
}

} // namespace

TEST(DebugStateReaders, TheProgramsOwnStoresFillTheSnapshot)
{
    const auto context = AppContext::makeDefault(offline());
    // The leading spaces are deliberate: the snapshot must show the flags trimmed, as
    // "--full-auto".
    context->defaults().setValue(QStringLiteral("tallowin.prefs.launchFlags.codex"),
                                 QStringLiteral("  --full-auto"));
    context->defaults().setValue(QStringLiteral("tallowin.prefs.debugMirror"), true);
    context->realtime().roster().setAgents(
        {rosterAgent("claude", "CLAUDE", {.rowId = "claude", .kind = "claude", .status = "online"}),
         rosterAgent("codex", "CODEX", {.rowId = "codex", .kind = "codex", .status = "offline"})});

    const QJsonObject json = context->debugState().document().toObject();

    QStringList keys = json.keys();
    keys.sort();
    // No wake socket and no feed yet in a fresh program: those two stay out.
    QStringList expected {"at",        "agents",          "liveHostIDs", "terminals",
                          "usage",     "attention",       "paused",      "waking",
                          "busy",      "thinking",        "health",      "settings",
                          "delivery",  "deliveryVerdict", "caches",      "terminalChildren",
                          "replyArcs", "coordination",    "work"};
    // Both lists are sorted, so only the set of keys counts. A new top-level section in the
    // snapshot has to be added to the list above.
    expected.sort();
    EXPECT_EQ(keys, expected);
    const QJsonArray agents = json.value("agents").toArray();
    ASSERT_EQ(agents.size(), 2);
    EXPECT_TRUE(agents[0].toObject().value("isOnline").toBool());
    // The fallback is true, so a missing "isOnline" fails here as well and cannot pass for an
    // offline agent. The dashboard check below does the same.
    EXPECT_FALSE(agents[1].toObject().value("isOnline").toBool(true));
    const QJsonObject settings = json.value("settings").toObject();
    EXPECT_EQ(settings.value("launchFlags").toObject(), (QJsonObject {{"codex", "--full-auto"}}));
    EXPECT_TRUE(settings.value("debugMirrorEnabled").toBool());
    // No test value was stored for this one, so it shows the default, which is on.
    EXPECT_TRUE(settings.value("appManagedDelivery").toBool());
    EXPECT_EQ(settings.value("apiBaseURL").toString(), "http://127.0.0.1:9");
    EXPECT_FALSE(settings.value("deviceUserID").toString().isEmpty());
    EXPECT_FALSE(settings.value("dashboardOpen").toBool(true));
    EXPECT_EQ(json.value("deliveryVerdict").toString(), "idle");
    // Without a selected workspace nothing is looked up in the keyring or the tools' files.
    EXPECT_TRUE(json.value("health").toObject().value("credentials").toArray().isEmpty());
    EXPECT_TRUE(json.value("health").toObject().value("clients").toArray().isEmpty());
}

// The bootstrap's last provisioning failure reaches the snapshot's health, and goes once it
// succeeds.
TEST(DebugStateReaders, TheProvisioningFailureIsInTheSnapshotsHealth)
{
    const auto context = AppContext::makeDefault(offline());
    // A lambda, so that each check builds a new document and sees the state at that moment.
    const auto health
        = [&] { return context->debugState().document().toObject().value("health").toObject(); };
    EXPECT_FALSE(health().contains("provisionError"));
    context->setCredentialProvisionError(QStringLiteral("The keyring is locked."));
    EXPECT_EQ(health().value("provisionError").toString(), "The keyring is locked.");
    context->setCredentialProvisionError(std::nullopt);
    EXPECT_FALSE(health().contains("provisionError"));
}

// The dialog and the tool window are both visible, so only their window type can rule them out,
// while the third window is ruled out because it was never shown. The last check passes the main
// window again after hiding it: being in the list is not enough.
TEST(DebugStateReaders, OnlyAVisibleTopLevelWindowCountsAsTheDashboard)
{
    QWindow dialog;
    dialog.setFlags(Qt::Dialog);
    dialog.show();
    QWindow tool;
    tool.setFlags(Qt::Tool);
    tool.show();
    QWindow hidden;
    EXPECT_FALSE(hasOpenMainWindow({&dialog, &tool, &hidden}));
    QWindow main;
    main.show();
    EXPECT_TRUE(hasOpenMainWindow({&dialog, &main}));
    main.hide();
    EXPECT_FALSE(hasOpenMainWindow({&dialog, &main}));
}

// The credential probe asks the real keyring and keeps nothing of what it loads.
TEST(DebugStateReaders, TheCredentialProbeReadsTheKeyringWithoutKeepingTheKey)
{
    const auto context = AppContext::makeDefault(offline());
    const auto &load = context->debugState().inputs().health.loadCredential;
    // A random workspace name means that no entry already in the keyring can match, so the Missing
    // below is certain and the later Present must come from this test's own store.
    const QString workspace = QStringLiteral("ws-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString agent = QStringLiteral("claude-reviewer");
    EXPECT_EQ(load(workspace, QStringLiteral("claude"), agent, std::nullopt),
              DebugStateInputs::CredentialLookup::Missing);
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("twk_secret");
    credential.apiUrl = QStringLiteral("http://127.0.0.1:9");
    credential.workspaceId = workspace;
    credential.client = QStringLiteral("claude");
    credential.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    // store() gives a value that tests false when it succeeds. The account is built from the same
    // workspace, client and agent that the lookup is given; a difference in any of them would make
    // it look for another entry.
    ASSERT_FALSE(context->signIn().credentials.store(
        credential, CredentialBroker::account(workspace, QStringLiteral("claude"), agent)));
    EXPECT_EQ(load(workspace, QStringLiteral("claude"), agent, std::nullopt),
              DebugStateInputs::CredentialLookup::Present);
    const QByteArray document = QJsonDocument(context->debugState().document().toObject()).toJson();
    EXPECT_FALSE(document.contains("twk_secret"));
    // Keyring entries outlive the process, so the test removes its own. The checks after the store
    // are EXPECTs for this reason: a failure there still reaches this line.
    context->signIn().credentials.removeAll(std::nullopt);
}

// The tools' configurations are read in name order; of the Claude Desktop file only the
// workspace it names and whether its helper checks out reach the snapshot.
TEST(DebugStateReaders, ClientConfigurationsNameTheirWorkspaceAndHelperCheck)
{
    const auto context = AppContext::makeDefault(offline());
    const auto &configs = context->debugState().inputs().health.clientConfigs;
    const QString folder = TestSupport::testHome() + QStringLiteral("/.config/Claude");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file is closed when the lambda returns, so its content is on disk before the next
    // reading. Truncating makes each call replace the earlier entry.
    const auto writeEntry = [&folder](const QByteArray &workspace, const QByteArray &command) {
        QFile file(folder + QStringLiteral("/claude_desktop_config.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"mcpServers":{"tallowin":{"command":")" + command
                   + R"(","args":["--workspace",")" + workspace
                   + R"("],"env":{"KEY":"s3cret"}}}})");
    };
    const auto desktop = [&] {
        const QList<DebugStateSnapshot::ClientConfigState> states = configs(QStringLiteral("ws-1"));
        QStringList ids;
        for (const auto &state : states)
            ids.append(state.clientId);
        EXPECT_EQ(ids, QStringList({"claude", "claude-desktop", "codex", "cursor"}));
        // Index 1 is "claude-desktop" in the order checked above. value() returns a default state
        // if the list is too short, where indexing would crash.
        return states.value(1);
    };

    // With no file there is no workspace to report, and the helper check passes because there is
    // no path to judge.
    DebugStateSnapshot::ClientConfigState state = desktop();
    EXPECT_FALSE(state.configuredWorkspace);
    EXPECT_TRUE(state.helperPathOK);
    EXPECT_FALSE(state.status.isEmpty());

    // The reader is asked about ws-1 and the entry names ws-2, so its helper path is not held
    // against it. The same kind of foreign path fails below once the entry names ws-1, and passes
    // again when it is the helper's current path.
    writeEntry("ws-2", "/somewhere/helper");
    state = desktop();
    EXPECT_EQ(state.configuredWorkspace, QStringLiteral("ws-2"));
    EXPECT_TRUE(state.helperPathOK);

    writeEntry("ws-1", "/somewhere/else");
    state = desktop();
    EXPECT_EQ(state.configuredWorkspace, QStringLiteral("ws-1"));
    EXPECT_FALSE(state.helperPathOK);

    const QString helper = context->installers().helperDeployment.currentHelperURL();
    writeEntry("ws-1", helper.toUtf8());
    state = desktop();
    EXPECT_EQ(state.configuredWorkspace, QStringLiteral("ws-1"));
    EXPECT_TRUE(state.helperPathOK);
    EXPECT_FALSE(state.repairSkipped);

    // What the last repair left alone, and why.
    QFile broken(folder + QStringLiteral("/claude_desktop_config.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{ not json");
    // Unlike in writeEntry, this QFile lives until the end of the test, so it must be closed by
    // hand for the repair to read the text.
    broken.close();
    context->installers().gateProbe.shouldProbe(QStringLiteral("ws-1"), false); // not the gate
    TestSupport::runTask(context->shell().mcpRepair.repair(QStringLiteral("ws-1")));
    // A file that cannot be parsed is left alone by the repair, and the snapshot gives the reason
    // followed by the file's full path.
    EXPECT_EQ(desktop().repairSkipped,
              "config is not valid JSON (" + folder + "/claude_desktop_config.json)");
}

} // namespace debug_state_readers_test
