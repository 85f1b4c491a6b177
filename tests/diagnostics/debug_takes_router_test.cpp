// The takes routes on the real loopback server with the real mirror: a mirror export and a
// history export against the stand-in answer their reply and leave their files, the list comes
// newest first, files read back by name, the folder is shown through a file manager on the test's
// session bus, a cross-site export is refused, and the route table's other answers.
#include "diagnostics/relay/debug_takes_router.h"

#include "diagnostics/loopback/cast_pages_route.h"
#include "diagnostics/relay/debug_take_store.h"
#include "rooms/work_packages_service.h"

#include "loopback_client.h"
#include "mirror_on_server.h"
#include "stand_in_client.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace debug_takes_router_test {

namespace {

using LoopbackTesting::exchange;
using TestSupport::runTask;
using TestSupport::waitUntil;

constexpr quint16 rangeBase = 24600;

// The file manager's D-Bus face, keeping what it was asked to show.
class FileManagerDouble final : public QDBusVirtualObject
{
public:
    // Never consulted for the call under test: ShowItems is answered in handleMessage without a
    // description of the interface.
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false leaves any other member unhandled, so only ShowItems adds to what was
        // shown.
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        // The first argument is the list of URIs. value(0) gives an invalid QVariant when there
        // are no arguments, which turns into an empty list instead of an out-of-range access.
        shown << message.arguments().value(0).toStringList();
        // The call is answered even though there is nothing to return, so a caller that waits for
        // a reply does not run into its timeout.
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

// The two parts of an HTTP answer the tests compare. The status is kept as text, such as "404",
// and is empty when no complete head arrived.
struct Reply
{
    QByteArray status;
    QByteArray body;
};

// Splits a raw answer at the first blank line. "HTTP/1.1 404 Not Found\r\nA: b\r\n\r\n[]" gives
// status "404", the second word of the first line, and body "[]". Without a blank line both fields
// stay empty, so an answer cut short fails the comparisons instead of crashing the test.
Reply parse(const QByteArray &raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    const QByteArray head = raw.left(end);
    const QByteArray firstLine = head.left(head.indexOf("\r\n"));
    return {firstLine.split(' ').value(1), end < 0 ? QByteArray() : raw.mid(end + 4)};
}

class DebugTakesRouterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        // A cast of one, with avatar number 1. The mirror export test finds both again in the
        // stored take, as a single cast member and the single avatar key "1".
        castPages.currentCast = [] {
            DebugCastMember ada;
            ada.agentId = QStringLiteral("ada");
            ada.name = QStringLiteral("Ada");
            ada.avatar = 1;
            return QList<DebugCastMember> {ada};
        };
        // Paints the same small red square for whatever avatar number is asked, so no image files
        // are needed.
        castPages.avatarPicture = [](int) {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
        // Only the path is set here; the folder itself is not made. The list test therefore starts
        // without one, and the failing save can put a plain file at this very path.
        router->folder = QDir(server.folder.path()).filePath(QStringLiteral("takes"));
        // The lambda hands out a borrowed pointer; the client stays owned by standIn.
        server.mirror.sources.api
            = [this] { return static_cast<APIClient *>(standIn.client.get()); };
        injector.workspace = standIn.ws;
        injector.room.kind = QStringLiteral("room");
        injector.room.roomId = QStringLiteral("obj_00000000-0000-0000-0000-000000000001");
        // The capitals, the space and the exclamation mark are there to exercise file naming: the
        // export test expects this to become "design-review" in the take's name, while the take
        // itself keeps the name unchanged.
        injector.room.name = QStringLiteral("Design Review!");
        server.mirror.setInjector(&injector);
        server.intake.server().setTakesRoute(router);
        // The port is known only once the server has started, and a zero counts as failure. Every
        // request helper and the same-origin header are built from it.
        port = server.start();
        ASSERT_NE(port, 0);
    }
    // Each header passed in must bring its own "\r\n", because the blank line that ends the head
    // is added straight after them.
    Reply get(const QByteArray &pathAndQuery, const QByteArray &headers = {})
    {
        return parse(exchange(
            port, "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n"));
    }
    // For methods other than GET. The explicit zero length says that no body follows, so the
    // server need not wait for one.
    Reply request(const QByteArray &method, const QByteArray &path, const QByteArray &headers = {})
    {
        return parse(exchange(port,
                              method + " " + path
                                  + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                                  + headers + "\r\n"));
    }
    QString createRoom(const QString &name)
    {
        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        const auto created = runTask(rooms.create({.objective = name + " goal", .name = name}));
        EXPECT_TRUE(created && *created);
        return created && *created ? (*created)->id : QString();
    }
    // Builds an event the mirror can record: a fresh sequence number, and the time from the
    // server's clock, the same one the router was given, rather than the system's.
    DebugEvent marker(const QString &text)
    {
        DebugEvent e;
        e.seq = DebugEvent::nextSeq();
        e.at = server.clock.now();
        e.kind = DebugEventKind::Marker;
        e.text = text;
        return e;
    }

    TestSupport::StandInClient standIn;
    LoopbackTesting::MirrorOnServer server {rangeBase, 8};
    LoopbackTesting::InjectorDouble injector;
    DebugCastPagesRoute castPages;
    std::shared_ptr<DebugTakesRouter> router
        = std::make_shared<DebugTakesRouter>(server.mirror, castPages, server.clock);
    quint16 port = 0;
};

TEST_F(DebugTakesRouterTest, AMirrorExportSavesTheTakeAndAnswersItsReply)
{
    server.mirror.record(marker(QStringLiteral("moment one")));
    server.mirror.record(marker(QStringLiteral("moment two")));
    const Reply reply = get("/export");
    ASSERT_EQ(reply.status, "200") << reply.body.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    const QString name = answer.value("name").toString();
    // The start and end are compared as raw bytes because a parsed QJsonObject no longer shows the
    // order in which the members were written. The count of 2 is the two markers above.
    EXPECT_TRUE(reply.body.startsWith(R"({"ok":true,"name":")")) << reply.body.toStdString();
    EXPECT_TRUE(reply.body.endsWith(R"(,"events":2,"capped":false})")) << reply.body.toStdString();
    EXPECT_TRUE(name.startsWith("take-design-review-2026")) << name.toStdString();
    EXPECT_EQ(answer.value("path").toString(), QDir(router->folder).filePath(name));

    QFile file(answer.value("path").toString());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    const std::optional<DebugTake> take = DebugTake::decode(stored);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->source, QStringLiteral("mirror"));
    EXPECT_EQ(take->room.name, QStringLiteral("Design Review!"));
    EXPECT_EQ(take->avatars.keys(), QStringList {"1"});
    EXPECT_EQ(take->cast.size(), 1);

    const Reply read = get("/takes/" + name.toUtf8());
    EXPECT_EQ(read.status, "200");
    // Reading back by name must give the file byte for byte, not a take decoded and encoded again.
    EXPECT_EQ(read.body, stored);

    // The workspace's messages are this user's alone.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());
    // Qt reports the owner's rights twice, as owner and as the current user, when both are the
    // same. Read and write in both places make 0x6600, which is mode 0600 on disk.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(router->folder).permissions() & 0x0077, QFileDevice::Permissions());
}

// Takes come from outside: whatever sits in the folder, the server reads only regular files of
// a sane size, through no link, and never stops serving while it reads.
TEST_F(DebugTakesRouterTest, OnlyRegularTakesAreListedAndReadAndNothingBlocksTheServer)
{
    ASSERT_TRUE(QDir().mkpath(router->folder));
    const QDir takes(router->folder);
    QFile plain(takes.filePath("take-plain.json"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(R"({"ok":1})");
    plain.close();
    // Opening a FIFO for reading normally waits until a writer appears, and none ever does here. A
    // server that simply opened it would hang, and the requests below with it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(takes.filePath("take-fifo.json")).constData(), 0600), 0);
    QTemporaryDir outside;
    QFile secret(QDir(outside.path()).filePath("secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not a take");
    secret.close();
    // The link's target is an ordinary, readable file outside the folder, so only its being a link
    // can be the reason to refuse it.
    ASSERT_TRUE(QFile::link(secret.fileName(), takes.filePath("take-link.json")));
    // A device that never reaches its end: reading it whole would not finish.
    ASSERT_TRUE(QFile::link("/dev/zero", takes.filePath("take-zero.json")));
    QFile huge(takes.filePath("take-huge.json"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Sparse: no disk taken.
    ASSERT_TRUE(huge.resize(DebugTakeStore::maxTakeBytes + 1));
    huge.close();
    QFile largest(takes.filePath("take-largest.json"));
    ASSERT_TRUE(largest.open(QIODevice::WriteOnly));
    // Together with the file one byte larger, this pins the limit as inclusive: exactly
    // maxTakeBytes is still listed, one more is not.
    ASSERT_TRUE(largest.resize(DebugTakeStore::maxTakeBytes));
    largest.close();

    const Reply listed = get("/takes");
    ASSERT_EQ(listed.status, "200");
    QStringList names;
    for (const QJsonValue &entry : QJsonDocument::fromJson(listed.body).array())
        names << entry.toObject().value("name").toString();
    // These files are made almost at the same moment, so their order by time says nothing; sorting
    // makes the comparison stable.
    names.sort();
    // Only what a read gives back is listed.
    EXPECT_EQ(names, (QStringList {"take-largest.json", "take-plain.json"}));

    const QByteArray noTake = R"({"ok":false,"error":"no such take"})";
    // Each refused file gets the same answer as a name that does not exist, so the reply does not
    // tell why it was turned down.
    for (const char *refused :
         {"take-fifo.json", "take-link.json", "take-zero.json", "take-huge.json"}) {
        const Reply reply = get(QByteArray("/takes/") + refused);
        EXPECT_EQ(reply.status, "404") << refused;
        EXPECT_EQ(reply.body, noTake) << refused;
    }
    // Coming after the FIFO and the device, this also shows that the server still answers.
    const Reply read = get("/takes/take-plain.json");
    EXPECT_EQ(read.status, "200");
    EXPECT_EQ(read.body, R"({"ok":1})");
}

TEST_F(DebugTakesRouterTest, AHistoryExportReadsTheRoomFromTheStandIn)
{
    const QString room = createRoom("Launch");
    injector.room.roomId = room;
    injector.room.name = QStringLiteral("Launch");
    standIn.cloud->state().area<LocalCloud::EventLog>().append(
        standIn.cloud->state(), standIn.ws,
        {.topic = "agent",
         .type = "agent.message",
         .payload = QJsonObject {{"text", "from history"}},
         .subjectObjectId = room,
         .source = "ada",
         .actorId = "ada"});
    const Reply reply = get("/export?source=history");
    ASSERT_EQ(reply.status, "200") << reply.body.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    EXPECT_TRUE(answer.value("name").toString().startsWith("take-launch-history-"));
    // At least one, not exactly one, which leaves room for other events the log may hold for this
    // room.
    EXPECT_GE(answer.value("events").toInt(), 1);
    // The default of true makes a missing "capped" member fail the check as well.
    EXPECT_FALSE(answer.value("capped").toBool(true));
    const std::optional<QByteArray> stored
        = DebugTakeStore::read(answer.value("name").toString(), router->folder);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("from history"));
    EXPECT_TRUE(stored->endsWith(R"("source":"history"})"));
}

TEST_F(DebugTakesRouterTest, TheListComesNewestFirst)
{
    // With no folder made yet, the list is an empty array rather than an error.
    EXPECT_EQ(get("/takes").body, "[]");
    const Reply first = get("/export");
    ASSERT_EQ(first.status, "200");
    // The first file an hour older, whatever the file system's resolution.
    QFile older(QJsonDocument::fromJson(first.body).object().value("path").toString());
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    // The list is ordered by modification time. Two exports in quick succession could carry equal
    // times, so the first is moved back 3600 seconds; setFileTime needs the file open.
    older.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                      QFileDevice::FileModificationTime);
    older.close();
    injector.room.name = QStringLiteral("Second");
    ASSERT_EQ(get("/export").status, "200");
    const QJsonArray listed = QJsonDocument::fromJson(get("/takes").body).array();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].toObject().value("name").toString().startsWith("take-second-"));
    EXPECT_TRUE(listed[1].toObject().value("name").toString().startsWith("take-design-review-"));
    EXPECT_GT(listed[0].toObject().value("size").toInteger(), 0);
}

TEST_F(DebugTakesRouterTest, OpeningTheFolderNeedsTheTokenAndAsksTheFileManager)
{
    FileManagerDouble fileManager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The test needs a session bus in its environment and fails here without one.
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));

    const QByteArray refused = R"({"ok":false,"error":"missing or invalid X-Debug-Token header"})";
    // No header, an empty one and a wrong one are all refused, and none may reach the file
    // manager.
    EXPECT_EQ(request("POST", "/takes/open").body, refused);
    EXPECT_EQ(request("POST", "/takes/open", "X-Debug-Token: \r\n").body, refused);
    EXPECT_EQ(request("POST", "/takes/open", "X-Debug-Token: wrong\r\n").status, "403");
    EXPECT_TRUE(fileManager.shown.isEmpty());

    // The header's name is written in capitals on purpose: HTTP header names are matched without
    // regard to case, while the token must be exact.
    const Reply opened = request("POST", "/takes/open",
                                 "X-DEBUG-TOKEN: " + server.mirror.writeToken()->toUtf8() + "\r\n");
    EXPECT_EQ(opened.status, "200");
    EXPECT_EQ(opened.body, R"({"ok":true})");
    // The call to the file manager travels over the bus apart from the HTTP reply, so it may
    // arrive after the 200 and has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    // The file manager is given a file URL, not a bare path.
    EXPECT_EQ(fileManager.shown, QStringList {QUrl::fromLocalFile(router->folder).toString()});

    // The session bus connection is shared by the whole process, while the double lives only in
    // this test. It is taken off the bus before it goes out of scope.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

TEST_F(DebugTakesRouterTest, ACrossSiteExportIsRefusedWhileSameOriginAndOriginlessOnesPass)
{
    const QByteArray refused = R"({"ok":false,"error":"cross-site request refused"})";
    // Either header is enough for a refusal: this request has only a foreign Origin, the next one
    // only Sec-Fetch-Site.
    const Reply evil = get("/export", "Origin: https://evil.example\r\n");
    EXPECT_EQ(evil.status, "403");
    EXPECT_EQ(evil.body, refused);
    EXPECT_EQ(get("/export?source=history", "Sec-Fetch-Site: cross-site\r\n").body, refused);
    // The refusal must come before any work is done, so no take has been left behind.
    EXPECT_TRUE(DebugTakeStore::list(router->folder).isEmpty());

    // An origin is scheme, host and port together, so the port the server really got has to be
    // part of it.
    const QByteArray own = "Origin: http://127.0.0.1:" + QByteArray::number(port)
        + "\r\nSec-Fetch-Site: same-origin\r\n";
    EXPECT_EQ(get("/export", own).status, "200");
    // Clients that are not browsers usually send neither header, and they are let through.
    EXPECT_EQ(get("/export").status, "200");
}

TEST_F(DebugTakesRouterTest, TheRouteTablesOtherAnswers)
{
    const QByteArray noTake = R"({"ok":false,"error":"no such take"})";
    struct Case
    {
        QByteArray method;
        QByteArray path;
        QByteArray status;
        QByteArray body;
    };
    // A known path with the wrong method gives 405 in plain text, a bad name 404 in JSON. "open"
    // is an action only for POST; with GET it is just a name that matches no take. The "%2F" entry
    // would step out of the folder if it were decoded to a slash and followed.
    const QList<Case> cases {
        {"POST", "/takes", "405", "unsupported\n"},
        {"PUT", "/export", "405", "unsupported\n"},
        {"GET", "/takes/", "404", noTake},
        {"GET", "/takes/open", "404", noTake},
        {"GET", "/takes/..%2Ftake-a.json", "404", noTake},
        {"GET", "/takes/take-missing.json", "404", noTake},
    };
    for (const Case &c : cases) {
        const Reply reply = request(c.method, c.path);
        EXPECT_EQ(reply.status, c.status) << c.method.toStdString() << " " << c.path.toStdString();
        EXPECT_EQ(reply.body, c.body) << c.path.toStdString();
    }

    // Capitals are no history: a mirror take.
    const Reply upper = get("/export?source=HISTORY");
    EXPECT_FALSE(QJsonDocument::fromJson(upper.body)
                     .object()
                     .value("name")
                     .toString()
                     .contains("-history-"));

    // Replacing the whole room also clears its id and name, so the lobby has nothing that could
    // pass for an open room.
    injector.room = DebugCurrentRoom {};
    injector.room.kind = QStringLiteral("lobby");
    const Reply lobby = get("/export?source=history");
    EXPECT_EQ(lobby.status, "400");
    EXPECT_EQ(lobby.body, R"({"ok":false,"error":"history export needs an open room"})");

    injector.room.kind = QStringLiteral("room");
    injector.room.roomId = QStringLiteral("obj_00000000-0000-0000-0000-0000000000ff");
    const Reply missing = get("/export?source=history");
    EXPECT_EQ(missing.status, "502");
    EXPECT_EQ(missing.body, R"({"ok":false,"error":"could not read room history"})");

    // The double hands its room out by move: set it again.
    injector.room.kind = QStringLiteral("room");
    injector.room.roomId = QStringLiteral("obj_00000000-0000-0000-0000-0000000000ff");
    // The room is valid again and only the workspace is gone, which singles out the 503.
    injector.workspace = std::nullopt;
    const Reply noApp = get("/export?source=history");
    EXPECT_EQ(noApp.status, "503");
    EXPECT_EQ(noApp.body, R"({"ok":false,"error":"no app context attached"})");

    // Without an injector there is no current room, and for a history export that is reported
    // first: 400, not the 503 above. A mirror export needs no room and stores its take with the
    // kind "all".
    server.mirror.setInjector(nullptr);
    EXPECT_EQ(get("/export?source=history").status, "400");
    const Reply allRooms = get("/export");
    EXPECT_EQ(allRooms.status, "200");
    const std::optional<QByteArray> stored = DebugTakeStore::read(
        QJsonDocument::fromJson(allRooms.body).object().value("name").toString(), router->folder);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains(R"("kind":"all")"));
}

TEST_F(DebugTakesRouterTest, ASaveThatFailsAnswersTheSystemsReason)
{
    // A plain file where the folder should be keeps the folder from being made, without relying on
    // permissions, which would not stop a test run as root.
    QFile blocker(router->folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Reply reply = get("/export");
    EXPECT_EQ(reply.status, "500");
    // Only the start is compared, because the rest is the system's own text and can vary.
    EXPECT_TRUE(reply.body.startsWith(R"({"ok":false,"error":"could not write take: )"))
        << reply.body.toStdString();
}

} // namespace

} // namespace debug_takes_router_test
