#pragma once

// Stand-ins of the model vendors' HTTP interfaces on 127.0.0.1: the Anthropic Messages API, an
// OpenAI-compatible service (below a root that may carry its own path) and a local Ollama
// runtime. Each records every request and answers each endpoint as a test scripts it: any
// status, an undecodable body, a close in the middle of the body, silence, or the body in
// chunks at a chosen pace.
#include "http_message.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace LocalCloud {
class HttpServer;
}

namespace TestSupport {

struct VendorAnswer
{
    enum class Way { Whole, CloseMidBody, Silent, Chunks };
    int status = 200;
    QByteArray body;
    Way way = Way::Whole;
    QList<QByteArray> chunks; // Way::Chunks: written one by one, `pace` apart
    std::chrono::milliseconds pace {0};

    static VendorAnswer json(const QJsonObject &body, int status = 200);
    static VendorAnswer withStatus(int status);
    static VendorAnswer undecodable();
    static VendorAnswer closeMidBody();
    static VendorAnswer silent();
    static VendorAnswer inChunks(QList<QByteArray> chunks,
                                 std::chrono::milliseconds pace = std::chrono::milliseconds(0));

    // The stand-in server's reply that answers this way.
    LocalCloud::HttpResponse response() const;
};

class VendorStandIn final : public QObject
{
    Q_OBJECT
public:
    enum class Vendor { Anthropic, OpenAICompatible, Ollama };
    // `rootPath` ("/api", say) is where the vendor's own paths begin.
    explicit VendorStandIn(Vendor vendor, QString rootPath = {});
    ~VendorStandIn() override;

    // "http://127.0.0.1:<port>" followed by the root path.
    QString baseURL() const;
    // The answer of an endpoint below the root ("v1/models", "api/chat").
    void answer(const QString &endpoint, VendorAnswer answer);

    // Every request, in arrival order, with its endpoint below the root ("" outside it).
    struct Received
    {
        QString endpoint;
        LocalCloud::HttpRequest request;
    };
    const QList<Received> &received() const { return m_received; }
    int count(const QString &endpoint) const;
    // The last request of an endpoint; fails the test when none came.
    LocalCloud::HttpRequest last(const QString &endpoint) const;
    QJsonObject lastBody(const QString &endpoint) const;

    // The answers' texts by default.
    static inline const QString anthropicText
        = QStringLiteral("Hello from the Anthropic stand-in.");
    static inline const QString openAIText = QStringLiteral("Hello from the OpenAI stand-in.");

private:
    LocalCloud::HttpResponse respond(LocalCloud::HttpRequest &request);

    QString m_rootPath;
    std::unique_ptr<LocalCloud::HttpServer> m_server;
    QHash<QString, VendorAnswer> m_answers;
    QList<Received> m_received;
};

} // namespace TestSupport
