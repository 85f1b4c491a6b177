// The room and team endpoints in the running program over the stand-in: with a mirror attached
// to the program's loopback server, "/rooms" lists the selected workspace's rooms and a saved
// team deploys into a room, minting its agents at the stand-in.
#include "app/app_shell_delegate.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/diagnostics_services.h"
#include "program_test.h"
#include "quit_to_the_end.h"
#include "teams/team_services.h"

#include "../../diagnostics/loopback_client.h"
#include "roster.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace loopback_writes_program_test {
namespace {

using TestSupport::waitUntil;

// A range of this test's own, so test programs running side by side never share a port.
constexpr quint16 firstPort = 24330;

// The write token of the mirror the test switched on.
QByteArray writeToken;

QJsonObject answered(quint16 port, const QByteArray &method, const QByteArray &target,
                     const QByteArray &body = {})
{
    QByteArray request = method + " " + target
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Debug-Token: " + writeToken + "\r\n";
    if (!body.isEmpty())
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    const QByteArray received = LoopbackTesting::exchange(port, request + "\r\n" + body);
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n")) << received.toStdString();
    return QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
}

AgentRecipe persona(const QString &id, const QString &name)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .role = QStringLiteral("Builder"),
                        .avatar = 3,
                        .colorHex = QStringLiteral("#A855F7"),
                        .model = {.prefers = QStringLiteral("claude-haiku-4-5-20251001"),
                                  .degradesTo = QStringLiteral("claude-haiku-4-5-20251001")},
                        .persona = QStringLiteral("You are ") + name + QLatin1Char('.'),
                        .kind = QStringLiteral("claude")};
}

using LoopbackWritesProgram = TestSupport::ProgramTest;

} // namespace

TEST_F(LoopbackWritesProgram, TheProgramsServerListsTheWorkspacesRoomsAndDeploysASavedTeam)
{
    ASSERT_NO_FATAL_FAILURE(startCloud());
    ASSERT_NO_FATAL_FAILURE(
        startProgram({.loopbackPorts = AppContext::Environment::LoopbackPorts {firstPort, 4}}));
    RecipeStore &recipes = app->context().teams().recipes;
    recipes.saveCustom(persona("ada-p", "Ada"));
    recipes.saveCustom(persona("milo-p", "Milo"));
    recipes.saveTeam(
        {.id = "night", .name = "Night", .leadRecipeId = "ada-p", .memberRecipeIds = {"milo-p"}});

    app->launch();
    LocalArtifactIntake &intake = app->context().diagnostics().localIntake;
    ASSERT_TRUE(waitUntil([&] { return intake.serverURL().has_value(); }));
    const auto port = quint16(intake.serverURL()->port());
    // The endpoints answer once the program's mirror is on: it installs them when it attaches.
    DebugMirror &mirror = app->context().diagnostics().debugMirror;
    mirror.start();
    ASSERT_TRUE(waitUntil([&] { return mirror.running() && mirror.writeToken(); }));
    writeToken = mirror.writeToken()->toUtf8();

    const QJsonObject created
        = answered(port, "POST", "/rooms", R"({"name":"Launch","description":"Ship the hero"})");
    const QString roomId = created.value("id").toString();
    ASSERT_TRUE(roomId.startsWith("obj_"));
    const QJsonArray rooms = answered(port, "GET", "/rooms").value("rooms").toArray();
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms.first()["name"].toString(), "Launch");

    const QJsonObject deployed
        = answered(port, "POST", "/teams/night/deploy", R"({"roomId":")" + roomId.toUtf8() + "\"}");
    EXPECT_EQ(deployed.value("leadAgentId").toString(), "ada");
    QStringList minted;
    for (const QJsonObject &row : cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents)
        minted << row.value("agent_id").toString();
    EXPECT_EQ(minted, (QStringList {"ada", "milo"}));
    EXPECT_EQ(recipes.teamByRoom().value(roomId), "night");

    EXPECT_TRUE(TestSupport::quitToTheEnd(app->delegate().quitSequence()));
}

} // namespace loopback_writes_program_test
