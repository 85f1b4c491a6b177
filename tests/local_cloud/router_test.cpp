// Request bodies as the router decodes them, once for every route: a body nested past the limit
// is refused before any route runs, so no route keeps what the others refuse and every page
// stays readable.
#include "event_log.h"
#include "local_cloud_server.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace router_test {

using LocalCloud::LocalCloudServer;

namespace {

struct Reply
{
    int status = 0;
    QJsonObject json;
    QString message() const { return json.value("error").toObject().value("message").toString(); }
};

const QString tooDeep = QStringLiteral("The body nests objects and lists deeper than 64 levels.");

// A value `levels` deep: lists and objects in turn, a string at the bottom.
QByteArray nested(int levels)
{
    QByteArray open;
    QByteArray close;
    for (int level = 0; level < levels; ++level) {
        open += level % 2 ? "{\"n\":" : "[";
        close.prepend(level % 2 ? "}" : "]");
    }
    return open + "\"deep\"" + close;
}

class RouterBodies : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id)
                 .id;
    }

    Reply send(const QByteArray &method, const QString &path, const QByteArray &body)
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "Bearer tmp-grantab");
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }

    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
    QString ws;
};

// A path of the route's pattern: the workspace for "{ws}", a name for every other capture.
QString pathOf(const QString &pattern, const QString &ws)
{
    QString path = pattern;
    path.replace(QStringLiteral("{ws}"), ws);
    path.replace(QRegularExpression(QStringLiteral("\\{[^}/]+\\}")), QStringLiteral("x"));
    return path;
}

// Every route the router has, from its own list: each that takes a JSON body refuses a deep
// one, whatever the body means to it; a route that takes a file's bytes takes them as they are.
TEST_F(RouterBodies, everyRouteRefusesABodyNestedPastTheLimitBeforeItRuns)
{
    const QByteArray deep = "{\"a\":" + nested(70) + "}";
    int routes = 0;
    for (const LocalCloud::Router::Listed &route : cloud->router().routes()) {
        if (route.method == "GET")
            continue;
        ++routes;
        const QString path = pathOf(route.pattern, ws);
        SCOPED_TRACE(route.method.toStdString() + " " + path.toStdString());
        const Reply reply = send(route.method, path, deep);
        if (route.body.json) {
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(reply.message(), tooDeep);
        } else {
            EXPECT_NE(reply.message(), tooDeep) << "a file's bytes are not read as JSON";
        }
    }
    EXPECT_GT(routes, 50) << "the router lists its routes";
}

// Another account of this computer, with the development token in hand, is refused on every
// route (and on the wake socket's upgrade) before anything is read or changed; the person's own
// client is served.
TEST_F(RouterBodies, anotherAccountIsRefusedOnEveryRouteAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (runuser.isEmpty() || curl.isEmpty())
        GTEST_SKIP() << "needs runuser and curl";
    QStringList arguments {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                           curl};
    QStringList asked;
    const auto ask = [&](const QByteArray &method, const QString &path,
                         const QStringList &headers) {
        if (!asked.isEmpty())
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null")
                  << QStringLiteral("-w") << QStringLiteral("%{http_code}\\n")
                  << QStringLiteral("--max-time") << QStringLiteral("10") << QStringLiteral("-X")
                  << QString::fromLatin1(method) << QStringLiteral("-H")
                  << QStringLiteral("Authorization: Bearer tmp-grantab");
        for (const QString &header : headers)
            arguments << QStringLiteral("-H") << header;
        if (method != "GET")
            arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
                      << QStringLiteral("--data-binary") << QStringLiteral(R"({"title":"x"})");
        arguments << cloud->baseUrl().resolved(QUrl(path)).toString();
        asked << QString::fromLatin1(method) + QLatin1Char(' ') + path;
    };
    for (const LocalCloud::Router::Listed &route : cloud->router().routes())
        ask(route.method, pathOf(route.pattern, ws), {});
    ask("GET", QStringLiteral("/api/workspaces/%1/events/subscribe").arg(ws),
        {QStringLiteral("Connection: Upgrade"), QStringLiteral("Upgrade: websocket"),
         QStringLiteral("Sec-WebSocket-Version: 13"),
         QStringLiteral("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==")});
    const qsizetype keys = cloud->state().keys().size();
    const qsizetype workspaces = cloud->state().workspaces().size();

    QProcess client;
    client.start(runuser, arguments);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return client.state() == QProcess::NotRunning; },
                                       std::chrono::seconds(60)));
    const QStringList statuses
        = QString::fromUtf8(client.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(statuses.size(), asked.size()) << client.readAllStandardError().toStdString();
    for (qsizetype i = 0; i < asked.size(); ++i)
        EXPECT_EQ(statuses[i], QStringLiteral("403")) << asked[i].toStdString();
    EXPECT_EQ(cloud->state().keys().size(), keys);
    EXPECT_EQ(cloud->state().workspaces().size(), workspaces);
    EXPECT_TRUE(cloud->state().area<LocalCloud::EventLog>().events(ws).isEmpty());

    const Reply own = send("POST", QStringLiteral("/api/workspaces/%1/events").arg(ws),
                           R"({"topic":"agent.message","type":"human.message"})");
    EXPECT_EQ(own.status, 201);
}

struct DepthCase
{
    const char *name;
    const char *path; // under the workspace
    const char *member; // the body's member that nests
    int levels; // of that member
    bool taken;
};

class RouterBodyDepth
    : public RouterBodies
    , public testing::WithParamInterface<DepthCase>
{
};

// A member may nest 64 levels; one more is refused with the reason, near Qt's own limit too,
// and the page that lists what was taken stays readable.
TEST_P(RouterBodyDepth, aMemberMayNest64Levels)
{
    const DepthCase &c = GetParam();
    const QString route = QStringLiteral("/api/workspaces/%1/%2").arg(ws, c.path);
    const QByteArray body = R"({"title":"Deep","type":"note",")" + QByteArray(c.member)
        + "\":" + nested(c.levels) + "}";
    const Reply reply = send("POST", route, body);
    EXPECT_EQ(reply.status, c.taken ? 201 : 400) << reply.message().toStdString();
    if (!c.taken)
        EXPECT_EQ(reply.message(), tooDeep);

    QNetworkRequest list(cloud->baseUrl().resolved(QUrl(route)));
    list.setRawHeader("Authorization", "Bearer tmp-grantab");
    QNetworkReply *page = network.get(list);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page->isFinished(); }));
    QJsonParseError error {};
    const QJsonDocument read = QJsonDocument::fromJson(page->readAll(), &error);
    page->deleteLater();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << "Qt's reader reads the page";
    EXPECT_EQ(read.object().value("data").toArray().size(), c.taken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouterBodyDepth,
    testing::Values(
        DepthCase {"a_card_hold_at_the_limit", "tasks", "ingest_hold", 64, true},
        DepthCase {"a_card_hold_past_the_limit", "tasks", "ingest_hold", 65, false},
        DepthCase {"a_card_hold_near_the_readers_limit", "tasks", "ingest_hold", 1022, false},
        DepthCase {"a_card_hold_past_the_readers_limit", "tasks", "ingest_hold", 2000, false},
        DepthCase {"an_object_at_the_limit", "objects", "content", 64, true},
        DepthCase {"an_object_near_the_readers_limit", "objects", "content", 1022, false}),
    [](const testing::TestParamInfo<DepthCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace router_test
