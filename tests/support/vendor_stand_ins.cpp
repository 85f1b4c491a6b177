/*
 * Answers HTTP requests on loopback from a table of scripted replies. The constructor starts the
 * server and fills the table for the chosen vendor. Each request then goes through respond(),
 * which logs it, looks up its endpoint and has VendorAnswer::response() turn the script into a
 * reply. Tests replace entries with answer() and read the log through received(), count(), last()
 * and lastBody(). Chunked replies go on after respond() has returned, driven by timers, so they
 * need a running event loop.
 */
#include "vendor_stand_ins.h"

#include "http_server.h"
#include "response_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace TestSupport {

VendorAnswer VendorAnswer::json(const QJsonObject &body, int status)
{
    VendorAnswer answer;
    answer.status = status;
    answer.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return answer;
}

VendorAnswer VendorAnswer::withStatus(int status)
{
    // The body is an error object whatever the status, so withStatus(200) gives a success status
    // with an error inside.
    VendorAnswer answer;
    answer.status = status;
    answer.body = "{\"error\":{\"message\":\"no\"}}";
    return answer;
}

VendorAnswer VendorAnswer::undecodable()
{
    // The status stays 200, so a client gets past its status check and fails only when it parses
    // the body.
    VendorAnswer answer;
    answer.body = "<html>not json";
    return answer;
}

VendorAnswer VendorAnswer::closeMidBody()
{
    VendorAnswer answer;
    answer.body = "{\"data\": [{\"id\": \"a-model\"}, {\"id\": \"another\"}]}";
    answer.way = Way::CloseMidBody;
    return answer;
}

VendorAnswer VendorAnswer::silent()
{
    VendorAnswer answer;
    answer.way = Way::Silent;
    return answer;
}

VendorAnswer VendorAnswer::inChunks(QList<QByteArray> chunks, std::chrono::milliseconds pace)
{
    VendorAnswer answer;
    answer.way = Way::Chunks;
    answer.chunks = std::move(chunks);
    answer.pace = pace;
    return answer;
}

namespace {

// Compact JSON holds no raw line breaks, since those inside strings are escaped. Each object
// therefore fills exactly one line.
QByteArray ndjson(const QList<QJsonObject> &lines)
{
    QByteArray body;
    for (const QJsonObject &line : lines)
        body += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    return body;
}

// Writes the chunks one by one, each on a later turn of the event loop, then ends the body.
void writeChunks(QPointer<LocalCloud::ResponseStream> stream, QList<QByteArray> chunks,
                 std::chrono::milliseconds pace)
{
    // The stream may close or be destroyed between two timer turns, so this is checked again
    // before each write.
    if (!stream || !stream->isOpen())
        return;
    // Reached one pace after the last chunk: two chunks take three calls, two that write and one
    // that ends the body. An empty list ends it at once.
    if (chunks.isEmpty()) {
        stream->end();
        return;
    }
    stream->write(chunks.takeFirst());
    // The lambda copies the list after takeFirst() has shortened it. With the stream as the
    // timer's context, a destroyed stream cancels the pending call.
    QTimer::singleShot(pace, stream, [stream, chunks, pace] { writeChunks(stream, chunks, pace); });
}

} // namespace

VendorStandIn::VendorStandIn(Vendor vendor, QString rootPath)
    : m_rootPath(std::move(rootPath))
    , m_server(std::make_unique<LocalCloud::HttpServer>(
          [this](LocalCloud::HttpRequest &request) { return respond(request); },
          [](const LocalCloud::HttpRequest &, LocalCloud::HttpServer::UpgradeCheck *,
             LocalCloud::HttpServer::UpgradeAccepted *) { return false; }))
{
    // EXPECT and not ASSERT, because ASSERT returns from the function and can't be used in a
    // constructor. A failed listen is reported, but construction goes on.
    EXPECT_TRUE(m_server->listen());
    switch (vendor) {
    case Vendor::Anthropic:
        answer(QStringLiteral("v1/models"),
               VendorAnswer::json({{"data",
                                    QJsonArray {QJsonObject {{"id", "claude-a"}},
                                                QJsonObject {{"id", "claude-b"}}}}}));
        // The reply names a model that isn't in the list above, so a model taken from the reply
        // can be told from one picked from the list.
        answer(
            QStringLiteral("v1/messages"),
            VendorAnswer::json(
                {{"content", QJsonArray {QJsonObject {{"type", "text"}, {"text", anthropicText}}}},
                 {"model", "claude-dated-alias"}}));
        break;
    case Vendor::OpenAICompatible:
        answer(QStringLiteral("v1/models"),
               VendorAnswer::json({{"data", QJsonArray {QJsonObject {{"id", "gpt-a"}}}}}));
        answer(
            QStringLiteral("v1/chat/completions"),
            VendorAnswer::json(
                {{"choices",
                  QJsonArray {QJsonObject {
                      {"message", QJsonObject {{"role", "assistant"}, {"content", openAIText}}}}}},
                 {"model", "an-alias"}}));
        break;
    case Vendor::Ollama:
        answer(QStringLiteral("api/version"), VendorAnswer::json({{"version", "0.6.2"}}));
        answer(QStringLiteral("api/tags"),
               VendorAnswer::json({{"models",
                                    QJsonArray {QJsonObject {
                                        {"name", "llama3.2:latest"},
                                        {"digest", "abc"},
                                        {"details", QJsonObject {{"parameter_size", "3.2B"}}}}}}}));
        // Both lines travel in a single chunk. Joined, their contents give "Hello", and only the
        // last line is marked done.
        answer(QStringLiteral("api/chat"),
               VendorAnswer::inChunks(
                   {ndjson({{{"message", QJsonObject {{"content", "Hel"}}}, {"done", false}},
                            {{"message", QJsonObject {{"content", "lo"}}}, {"done", true}}})}));
        break;
    }
}

VendorStandIn::~VendorStandIn() = default;

QString VendorStandIn::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(m_rootPath);
}

void VendorStandIn::answer(const QString &endpoint, VendorAnswer answer)
{
    // Replaces an earlier answer for the same endpoint. Streams already open keep the chunks they
    // copied.
    m_answers.insert(endpoint, std::move(answer));
}

int VendorStandIn::count(const QString &endpoint) const
{
    return int(std::count_if(m_received.begin(), m_received.end(),
                             [&endpoint](const Received &r) { return r.endpoint == endpoint; }));
}

LocalCloud::HttpRequest VendorStandIn::last(const QString &endpoint) const
{
    for (auto it = m_received.rbegin(); it != m_received.rend(); ++it) {
        if (it->endpoint == endpoint)
            return it->request;
    }
    // A non-fatal failure: the caller goes on with an empty request, and lastBody() then returns
    // an empty object.
    ADD_FAILURE() << "no request to " << endpoint.toStdString();
    return {};
}

QJsonObject VendorStandIn::lastBody(const QString &endpoint) const
{
    return last(endpoint).jsonBody().value_or(QJsonObject());
}

LocalCloud::HttpResponse VendorStandIn::respond(LocalCloud::HttpRequest &request)
{
    // With the root "/api", the path "/api/v1/models" gives "v1/models". The slash in the prefix
    // keeps "/apix/v1" out.
    const QString prefix = m_rootPath + QLatin1Char('/');
    const QString endpoint
        = request.path.startsWith(prefix) ? request.path.mid(prefix.size()) : QString();
    // Logged before the lookup, so requests that end in a 404 are counted too.
    m_received.append({endpoint, request});
    LocalCloud::HttpResponse response;
    if (!m_answers.contains(endpoint)) {
        response.status = 404;
        response.body = "{}";
        return response;
    }
    return m_answers[endpoint].response();
}

LocalCloud::HttpResponse VendorAnswer::response() const
{
    LocalCloud::HttpResponse response;
    response.status = status;
    response.body = body;
    switch (way) {
    case Way::Whole:
        break;
    case Way::CloseMidBody:
        // The body of closeMidBody() has 48 bytes, so the cut is at 24, inside the first model's
        // id. What comes before it can't parse as JSON.
        response.cutAfter = body.size() / 2;
        break;
    case Way::Silent:
        // No other reference to this gate is kept here, so a test has no handle to release the
        // reply.
        response.heldBy = std::make_shared<LocalCloud::ReplyGate>();
        break;
    case Way::Chunks:
        response.contentType = "application/x-ndjson";
        // The chunks and pace are copied into the lambda, because the table entry may be replaced
        // before the stream opens.
        response.streamOpened = [chunks = chunks, pace = pace](LocalCloud::ResponseStream *stream) {
            writeChunks(stream, chunks, pace);
        };
        break;
    }
    return response;
}

} // namespace TestSupport
