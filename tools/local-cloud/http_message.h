#pragma once

#include "tallowin_kit/http_framing.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace LocalCloud {

class ResponseStream;

// Replies held back until a test opens the gate; opening it lets every waiting reply go.
class ReplyGate
{
public:
    void open()
    {
        m_open = true;
        const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
        for (const std::function<void()> &go : waiting)
            go();
    }
    bool isOpen() const { return m_open; }
    void whenOpen(std::function<void()> go)
    {
        if (m_open)
            go();
        else
            m_waiting.append(std::move(go));
    }

private:
    bool m_open = false;
    QList<std::function<void()>> m_waiting;
};

// A request body read as JSON: its value when it is JSON, or why it is refused. Objects and
// lists may nest `maxBodyNesting` levels inside the body's own (so a page of such items stays
// far inside what every client's reader takes); one deeper is refused, even where Qt's reader
// could read it.
struct DecodedBody
{
    static constexpr int maxBodyNesting = 64;
    std::optional<QJsonValue> value; // none: empty, or no JSON
    std::optional<QString> refusal;
};
DecodedBody decodeJsonBody(const QByteArray &body);
// How many levels of objects and lists the value holds (a plain value none), read without
// recursion.
int jsonNesting(const QJsonValue &value);

// One HTTP request as the stand-in received it: as the framing cut it, and what the router and
// the routes add.
struct HttpRequest : TallowinKit::FramedRequest
{
    // The body as the router decoded it, before the route ran (`decodeJsonBody`).
    std::optional<DecodedBody> decoded;
    QString requestId; // the meta.request_id of the reply
    QHash<QString, QString> params; // captured by the route pattern ("{ws}")

    QString param(const QString &name) const { return params.value(name); }
    // A query value, decoded; none when the key is absent.
    std::optional<QString> queryValue(const QString &key) const;
    // Every value of a repeated query key, decoded, in order.
    QStringList queryValues(const QString &key) const;
    // The body as a JSON object; none when it is not one (or is refused as too deep).
    std::optional<QJsonObject> jsonBody() const;
    // The body as an "application/x-www-form-urlencoded" form ("+" is a space); the last of
    // repeated names wins.
    QHash<QString, QString> formBody() const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay {0}; // the reply leaves only after this long
    std::shared_ptr<ReplyGate> heldBy; // the reply leaves only once this gate is open
    bool dropConnection = false; // close the connection instead of answering
    // When set, only this many bytes of the body follow the head, then the connection closes.
    std::optional<qsizetype> cutAfter;
    // Set to keep the reply open: the head goes out at once, then the body is written chunk by
    // chunk through the stream handed to this function, until it is ended or the client leaves.
    std::function<void(ResponseStream *stream)> streamOpened;
    // The answer to a HEAD request: its head as a GET's, and no body.
    bool toHead = false;
};

} // namespace LocalCloud
