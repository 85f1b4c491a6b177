// The program's readers of the workspace's lists, over the pages the stand-in really answers:
// with one badly typed record put among the good ones, each reader keeps the good ones and leaves
// out that one, so one record costs itself and not the page (nor the screen or agent tool that
// reads it).
#include "agents/admin/discussion_agent.h"
#include "api/api_envelope.h"
#include "coordination/board/coordination_records.h"
#include "discussion/direct_message.h"
#include "discussion/discussion.h"
#include "local_cloud_server.h"
#include "memory/memory_records.h"
#include "tallowin_kit/api_client.h"
#include "tallowin_kit/persona_library.h"
#include "tallowin_kit/wire_records.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace page_readers_cloud_test {

namespace {

using LocalCloud::LocalCloudServer;

// One list as the program reads it.
struct ListReader
{
    std::string name;
    // The page's route under the workspace and the path of its list ("" for `data` itself).
    QString path;
    QString member;
    // The writes that put two good records in the list (under the workspace).
    QList<std::pair<QString, QJsonObject>> seeds;
    // The records the program's reader keeps of a reply body, none when the page does not read.
    std::function<std::optional<qsizetype>(const QByteArray &)> read;
    // Whether the program's reader takes one record alone.
    std::function<bool(const QJsonValue &)> readsAlone;
};

void PrintTo(const ListReader &reader, std::ostream *os)
{
    *os << reader.name;
}

// A list read through the API client's envelope, as `requestData<Data>` reads it.
template<typename Data, typename Element>
ListReader throughEnvelope(std::string name, QString path, QString member,
                           QList<std::pair<QString, QJsonObject>> seeds,
                           std::function<qsizetype(const Data &)> count)
{
    return {std::move(name),
            std::move(path),
            std::move(member),
            std::move(seeds),
            [count](const QByteArray &body) -> std::optional<qsizetype> {
                const auto page = Json::decodeBody<APIEnvelope<Data>>(body);
                if (!page)
                    return std::nullopt;
                return count(page->data);
            },
            [](const QJsonValue &record) { return Json::decode<Element>(record).has_value(); }};
}

template<typename Element>
ListReader listThroughEnvelope(std::string name, QString path,
                               QList<std::pair<QString, QJsonObject>> seeds)
{
    return throughEnvelope<QList<Element>, Element>(
        std::move(name), std::move(path), QString(), std::move(seeds),
        [](const QList<Element> &list) { return list.size(); });
}

// A list read through the shared kit's own client.
template<typename Data, typename Element>
ListReader throughKit(std::string name, QString path, QString member,
                      QList<std::pair<QString, QJsonObject>> seeds,
                      std::function<qsizetype(const Data &)> count)
{
    return {std::move(name),
            std::move(path),
            std::move(member),
            std::move(seeds),
            [count](const QByteArray &body) -> std::optional<qsizetype> {
                const auto page = TallowinKit::APIClient::decodeEnvelope<Data>(body);
                if (!page.ok())
                    return std::nullopt;
                return count(page.value());
            },
            [](const QJsonValue &record) { return Element::fromJson(record).has_value(); }};
}

QList<std::pair<QString, QJsonObject>> twice(const QString &path, const QJsonObject &first,
                                             const QJsonObject &second)
{
    return {{path, first}, {path, second}};
}

const auto eventSeeds = twice(
    "/events",
    {{"topic", "agent.message"}, {"type", "message"}, {"payload", QJsonObject {{"text", "one"}}}},
    {{"topic", "agent.message"}, {"type", "message"}, {"payload", QJsonObject {{"text", "two"}}}});

// The readers of the lists people and agents meet most: the board, memory, the events (the
// delivery poll, the Journal, discussions), the roster, discussions and direct messages.
QList<ListReader> readers()
{
    return {
        listThroughEnvelope<CoordinationTask>(
            "Tasks", "/tasks", twice("/tasks", {{"title", "One"}}, {{"title", "Two"}})),
        listThroughEnvelope<MemoryObjectDTO>("Objects", "/objects",
                                             twice("/objects", {{"type", "note"}, {"title", "One"}},
                                                   {{"type", "note"}, {"title", "Two"}})),
        throughEnvelope<TallowinKit::EventListResult, TallowinKit::CoordinationEvent>(
            "Events", "/events", "events", eventSeeds,
            [](const TallowinKit::EventListResult &page) { return page.events.size(); }),
        throughKit<TallowinKit::EventListResult, TallowinKit::CoordinationEvent>(
            "EventsThroughTheKit", "/events", "events", eventSeeds,
            [](const TallowinKit::EventListResult &page) { return page.events.size(); }),
        listThroughEnvelope<DiscussionAgent>(
            "Agents", "/agents",
            twice("/agents", {{"agent_id", "ada"}, {"display_name", "Ada"}, {"kind", "claude"}},
                  {{"agent_id", "bo"}, {"display_name", "Bo"}, {"kind", "codex"}})),
        listThroughEnvelope<Discussion>(
            "Discussions", "/discussions",
            twice("/discussions", {{"name", "One"}}, {{"name", "Two"}})),
        listThroughEnvelope<DirectMessage>(
            "DirectMessages", "/direct-messages",
            twice("/direct-messages", {{"partner_agent_id", "ada"}}, {{"partner_agent_id", "bo"}})),
    };
}

class PageReadersOverTheStandIn : public ::testing::TestWithParam<ListReader>
{
protected:
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };

    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "Bearer tmp-grantab");
        QNetworkReply *reply = body.isEmpty()
            ? network.sendCustomRequest(request, method)
            : network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   reply->readAll()};
        reply->deleteLater();
        return out;
    }

    std::unique_ptr<LocalCloudServer> cloud = LocalCloudServer::start();
    QNetworkAccessManager network;
};

// The record with one of its text members given as a number, chosen so that the reader refuses
// the record alone; none when no such member makes it refuse.
std::optional<QJsonObject> badlyTyped(const QJsonObject &record, const ListReader &reader)
{
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (!it->isString())
            continue;
        QJsonObject bad = record;
        bad.insert(it.key(), 7);
        if (!reader.readsAlone(bad))
            return bad;
    }
    return std::nullopt;
}

TEST_P(PageReadersOverTheStandIn, OneBadlyTypedRecordCostsItselfAndNotThePage)
{
    const ListReader &reader = GetParam();
    ASSERT_TRUE(cloud);
    const QString ws
        = cloud->state().createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id).id;
    const QString base = "/api/workspaces/" + ws;
    // The route is the stand-in's own.
    bool routed = false;
    for (const LocalCloud::Router::Listed &route : cloud->router().routes())
        routed = routed
            || (route.method == "GET" && route.pattern == "/api/workspaces/{ws}" + reader.path);
    EXPECT_TRUE(routed) << reader.path.toStdString();
    for (const auto &[path, body] : reader.seeds)
        ASSERT_LT(call("POST", base + path, body).status, 300) << path.toStdString();

    const Reply listed = call("GET", base + reader.path);
    ASSERT_EQ(listed.status, 200);
    QJsonObject page = QJsonDocument::fromJson(listed.body).object();
    ASSERT_EQ(reader.read(listed.body), 2) << "the good page reads whole";
    QJsonObject data = page.value("data").toObject();
    QJsonArray list = reader.member.isEmpty() ? page.value("data").toArray()
                                              : data.value(reader.member).toArray();
    ASSERT_EQ(list.size(), 2);
    const std::optional<QJsonObject> bad = badlyTyped(list.first().toObject(), reader);
    ASSERT_TRUE(bad) << "a text member the reader checks";
    list.insert(1, *bad);
    if (reader.member.isEmpty()) {
        page.insert("data", list);
    } else {
        data.insert(reader.member, list);
        page.insert("data", data);
    }
    EXPECT_EQ(reader.read(QJsonDocument(page).toJson(QJsonDocument::Compact)), 2)
        << "the good records, less the badly typed one";
}

INSTANTIATE_TEST_SUITE_P(Lists, PageReadersOverTheStandIn, ::testing::ValuesIn(readers()),
                         [](const auto &info) { return info.param.name; });

} // namespace

} // namespace page_readers_cloud_test
