/*
 * Serves repositories held in memory over a local HTTP server and logs what was asked for. Each
 * request is reduced to one key: the repository id for a listing, or the id, a colon and the file
 * path for a download. That key goes into the log and finds any answer a test set in place of the
 * stored content. The counters build the same key, so a test must spell ids and paths as the
 * client requests them.
 */
#include "hub_stand_in.h"

#include "http_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace TestSupport {

HubStandIn::HubStandIn()
    : m_server(std::make_unique<LocalCloud::HttpServer>(
        [this](LocalCloud::HttpRequest &request) { return respond(request); },
        [](const LocalCloud::HttpRequest &, LocalCloud::HttpServer::UpgradeCheck *,
           LocalCloud::HttpServer::UpgradeAccepted *) { return false; }))
{
    // A failed listen marks the test as failed but does not stop construction.
    EXPECT_TRUE(m_server->listen());
}

HubStandIn::~HubStandIn() = default;

QString HubStandIn::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
}

HubStandIn::Files HubStandIn::tinyModel()
{
    return {
        {"config.json", R"({"model_type":"gemma2","hidden_size":8})"},
        {"tokenizer_config.json",
         R"({"chat_template":"{% for m in messages %}{{ m.content }}{% endfor %}"})"},
        {"tokenizer.json", R"({"version":"1.0","model":{"type":"BPE"}})"},
        {"model.safetensors", QByteArray(6000, 'w')},
        {"README.md", "# A tiny model\n"},
    };
}

void HubStandIn::addRepository(const QString &repoId, Files files)
{
    m_repositories.insert(repoId, std::move(files));
}

void HubStandIn::answerListing(const QString &repoId, VendorAnswer answer)
{
    m_answers.insert(repoId, std::move(answer));
}

void HubStandIn::answerFile(const QString &repoId, const QString &file, VendorAnswer answer)
{
    m_answers.insert(repoId + QLatin1Char(':') + file, std::move(answer));
}

int HubStandIn::listings(const QString &repoId) const
{
    return int(m_received.count(repoId));
}

int HubStandIn::downloads(const QString &repoId, const QString &file) const
{
    return int(m_received.count(repoId + QLatin1Char(':') + file));
}

LocalCloud::HttpResponse HubStandIn::respond(LocalCloud::HttpRequest &request)
{
    const QStringList &s = request.segments;
    QString key;
    std::optional<QByteArray> body;
    // The revision itself is not compared with anything, so any revision lists the same files.
    if (s.size() == 6 && s.at(0) == "api" && s.at(1) == "models" && s.at(4) == "revision") {
        key = s.at(2) + QLatin1Char('/') + s.at(3);
        if (m_repositories.contains(key)) {
            QJsonArray siblings;
            const Files &files = m_repositories[key];
            for (auto it = files.begin(); it != files.end(); ++it)
                siblings.append(QJsonObject {{"rfilename", it.key()}, {"size", it.value().size()}});
            body = QJsonDocument(
                       QJsonObject {{"id", key}, {"sha", "0123abcd"}, {"siblings", siblings}})
                       .toJson(QJsonDocument::Compact);
        }
    } else if (s.size() >= 5 && s.at(2) == "resolve") {
        const QString repo = s.at(0) + QLatin1Char('/') + s.at(1);
        // Joins all segments after the revision, so a file in a subfolder keeps its path:
        // "org/m/resolve/main/a/b.json" gives repository "org/m" and file "a/b.json".
        const QString file = s.mid(4).join(QLatin1Char('/'));
        key = repo + QLatin1Char(':') + file;
        if (m_repositories.contains(repo) && m_repositories[repo].contains(file))
            body = m_repositories[repo].value(file);
    }
    // Logged before an answer is chosen, so requests that end in 404 count too. A path of neither
    // shape is logged under an empty key and still adds to `requestCount`.
    m_received.append(key);
    // A test's own answer wins over stored content, and works even for a repository that was never
    // added.
    if (m_answers.contains(key))
        return m_answers[key].response();
    LocalCloud::HttpResponse response;
    // Asks whether a body was set, not whether it has bytes, so an empty stored file still gives
    // 200.
    response.status = body ? 200 : 404;
    response.body = body.value_or(R"({"error":"Repository not found"})");
    response.contentType = "application/octet-stream";
    return response;
}

} // namespace TestSupport
