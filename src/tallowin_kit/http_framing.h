#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <cstring>
#include <functional>
#include <optional>

namespace TallowinKit {

// One HTTP/1.1 request as a server of ours on 127.0.0.1 (the local stand-in of the cloud, the
// program's loopback server) cut it from what its connection received.
struct FramedRequest
{
    QByteArray method;
    // As sent: the origin form ("/p?q") or the absolute form ("http://host/p?q"), still encoded.
    QByteArray target;
    // 0 for HTTP/1.0, 1 for HTTP/1.1.
    int minorVersion = 1;
    // The absolute form's "host[:port]"; none for the origin form.
    std::optional<QByteArray> authority;
    // The path as sent (still encoded, without the query), that path decoded, and its segments,
    // each decoded on its own.
    QByteArray rawPath;
    QString path;
    QStringList segments;
    QUrlQuery query;
    // Names lower-cased; a repeated header keeps its last value.
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The same for a name the code spells out: one already in lower case is looked up as it is,
    // without a copy (every request asks for a few).
    QByteArray header(const char *name) const
    {
        const QByteArray spelled = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
        return headers.value(spelled.isLower() ? spelled : spelled.toLower());
    }
    // The client ends the connection after this request ("Connection: close", or HTTP/1.0
    // without "keep-alive"), so the answer closes it.
    bool closesAfter() const;
    // "Expect: 100-continue": the client waits for a go-ahead before it sends the body.
    bool expectsContinue() const;
};

// How one request is cut from the bytes a connection received: pure functions over bytes, so
// both servers and the fuzz target read requests the same way, strictly (RFC 9112). A head is at
// most `maxHeadBytes`; a request line "METHOD target HTTP/1.x" whose target is a path or an
// absolute "http(s)://" URL; header lines "Name: value" with no control byte, no folded line and
// no space before the colon; one Host on HTTP/1.1, and none twice; the body what
// "Content-Length" says (digits only, one value however often it is given; a length past any
// number is simply too large). A body in a transfer coding is not read: it is refused as needing
// a length (411).
namespace HttpFraming {

inline constexpr qsizetype maxHeadBytes = 64 * 1024;

struct Head
{
    enum class Outcome { Incomplete, Complete, Malformed, LengthRequired };
    Outcome outcome = Outcome::Incomplete;
    // Everything of the request but its body.
    FramedRequest request;
    // The bytes of the head, through its empty line.
    qsizetype headLength = 0;
    // The body's length as the head gives it; a length no qint64 holds is its largest value.
    qint64 bodyLength = 0;
    // Why a head is refused, for the reply.
    QString problem;
};

// The head at the front of `bytes`, once all of it is there.
Head readHead(QByteArrayView bytes);

struct Request
{
    enum class Outcome { Incomplete, Complete, Malformed, LengthRequired, TooLarge };
    Outcome outcome = Outcome::Incomplete;
    // With its body once complete; the head alone when too large.
    FramedRequest request;
    // The bytes the whole request spans (head and body), once complete.
    qsizetype length = 0;
    QString problem;
};

// The largest body a request may carry, given its head.
using BodyLimit = std::function<qint64(const FramedRequest &head)>;

// The request at the front of `bytes`: too large as soon as its head announces a body past
// `limit`, before any of that body is waited for.
Request frameRequest(QByteArrayView bytes, const BodyLimit &limit);

} // namespace HttpFraming

} // namespace TallowinKit
