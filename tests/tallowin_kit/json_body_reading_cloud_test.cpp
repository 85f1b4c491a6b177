// Every list the stand-in pages, from its router's own routes: a page of it with one item nested
// past what Qt's reader takes is read without that item, as every reader of the kit reads it, so
// one hostile item costs itself and not the list.
#include "tallowin_kit/json_body_reading.h"

#include "local_cloud_server.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace json_body_reading_cloud_test {

namespace {

using LocalCloud::LocalCloudServer;

const QByteArray deep = "{\"id\":\"deep\",\"x\":" + QByteArray("[").repeated(1100)
    + QByteArray("]").repeated(1100) + "}";

// The page with the deep item put first in its list at `path` ("data", or "data/<member>").
QByteArray withDeepItem(QJsonObject page, const QString &member)
{
    const QJsonValue marker = QStringLiteral("deep-item-goes-here");
    if (member.isEmpty()) {
        QJsonArray list = page.value("data").toArray();
        list.prepend(marker);
        page.insert("data", list);
    } else {
        QJsonObject data = page.value("data").toObject();
        QJsonArray list = data.value(member).toArray();
        list.prepend(marker);
        data.insert(member, list);
        page.insert("data", data);
    }
    return QJsonDocument(page)
        .toJson(QJsonDocument::Compact)
        .replace("\"deep-item-goes-here\"", deep);
}

TEST(PageReadersOverEveryListOfTheStandIn, AnItemTooDeepToReadCostsItselfAndNotThePage)
{
    std::unique_ptr<LocalCloudServer> cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString ws
        = cloud->state().createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id).id;
    QNetworkAccessManager network;
    int lists = 0;
    for (const LocalCloud::Router::Listed &route : cloud->router().routes()) {
        // The lists: a read whose path names nothing but the workspace.
        if (route.method != "GET" || route.pattern.count(u'{') > (route.pattern.contains("{ws}")))
            continue;
        QString path = route.pattern;
        path.replace(QStringLiteral("{ws}"), ws);
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Authorization", "Bearer tmp-grantab");
        QNetworkReply *reply = network.get(request);
        // A stream of events is no page.
        const auto streams = [&] {
            return reply->header(QNetworkRequest::ContentTypeHeader)
                .toString()
                .startsWith(QLatin1String("text/event-stream"));
        };
        ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished() || streams(); }));
        if (streams()) {
            reply->abort();
            reply->deleteLater();
            continue;
        }
        const QJsonObject page = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        QStringList members;
        if (page.value("data").isArray())
            members.append(QString());
        const QJsonObject data = page.value("data").toObject();
        for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
            if (it->isArray())
                members.append(it.key());
        }
        for (const QString &member : members) {
            SCOPED_TRACE(path.toStdString() + " " + member.toStdString());
            ++lists;
            QJsonParseError error {};
            const QJsonDocument read
                = TallowinKit::readJsonBody(withDeepItem(page, member), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError);
            EXPECT_EQ(read.object(), page) << "the page as it was, less the deep item";
        }
    }
    EXPECT_GT(lists, 20) << "the stand-in lists its pages";
}

} // namespace

} // namespace json_body_reading_cloud_test
