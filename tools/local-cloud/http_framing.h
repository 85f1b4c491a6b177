#pragma once

#include "http_message.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace LocalCloud {

// How one HTTP/1.1 request is cut from the bytes a connection received: pure functions over
// bytes, so the server and its fuzz target read requests the same way. A head is at most
// `maxHeadBytes`; its body is what "Content-Length" says (digits only, one value however often
// it is given; a length past any number is simply too large), never "Transfer-Encoding".
namespace HttpFraming {

inline constexpr qsizetype maxHeadBytes = 64 * 1024;

struct Head
{
    enum class Outcome { Incomplete, Complete, Malformed };
    Outcome outcome = Outcome::Incomplete;
    // Everything of the request but its body (method, target, path, segments, query, headers).
    HttpRequest request;
    // The bytes of the head, through its empty line.
    qsizetype headLength = 0;
    // The body's length as the head gives it; a length no qint64 holds is its largest value.
    qint64 bodyLength = 0;
    // Why a malformed head is refused, for the 400 reply.
    QString problem;
};

// The head at the front of `bytes`, once all of it is there.
Head readHead(QByteArrayView bytes);

struct Request
{
    enum class Outcome { Incomplete, Complete, Malformed, TooLarge };
    Outcome outcome = Outcome::Incomplete;
    // With its body once complete; the head alone when too large.
    HttpRequest request;
    // The bytes the whole request spans (head and body), once complete.
    qsizetype length = 0;
    QString problem;
};

// The largest body a request may carry, given its head.
using BodyLimit = std::function<qint64(const HttpRequest &head)>;

// The request at the front of `bytes`: too large as soon as its head announces a body past
// `limit`, before any of that body is waited for.
Request frameRequest(QByteArrayView bytes, const BodyLimit &limit);

} // namespace HttpFraming

} // namespace LocalCloud
