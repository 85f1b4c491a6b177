#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Limits of what the loopback server reads of one request.
namespace DebugHTTPLimits {
// Bytes asked of the socket per read.
inline constexpr qsizetype receiveChunk = 65536;
// A head still without its terminator past this many buffered bytes is dropped unanswered.
inline constexpr qsizetype maxPendingHead = 65535;
inline constexpr qint64 defaultBodyLimit = 262144;
// "POST /artifacts" carries whole files.
inline constexpr qint64 artifactsBodyLimit = 8388608;
} // namespace DebugHTTPLimits

// What the head of a request says about the body to read, decided before any of it arrives.
struct DebugHTTPFraming
{
    // 0 when the length is missing, negative or not a number (chunked bodies read as empty).
    qint64 bodyLength = 0;
    // The declared length passes the limit of the request's method and path.
    bool tooLarge = false;
    // A "Transfer-Encoding" was sent: such bodies are not read (the answer is 411).
    bool encoded = false;
    // "Expect: 100-continue": the client waits for a go-ahead before it sends the body.
    bool expectsContinue = false;

    static DebugHTTPFraming of(const QByteArray &head);
};

// One request as the loopback server read it. Nothing here is refused: a malformed head gives
// an empty method or an odd path, which the router answers.
struct DebugHTTPRequest
{
    // As received, case kept.
    QString method;
    // Raw: not percent-decoded, without the query. An absolute-form target ("http://host/p")
    // gives its path, and its authority below.
    QString path = QStringLiteral("/");
    // The host and port of an absolute-form target; none for the usual "/p".
    std::optional<QString> authority;
    // How many "Host" headers came (more than one is refused).
    int hostHeaders = 0;
    // Keys raw, values percent-decoded (empty when malformed); a later key replaces an earlier.
    QHash<QString, QString> query;
    // Names trimmed and lowercased; a later header replaces an earlier one of the same name.
    QHash<QString, QString> headers;
    QByteArray body;

    // `head` is the bytes before the blank line that ends it.
    static DebugHTTPRequest parse(const QByteArray &head, QByteArray body = {});

    // The header's value by its lowercased name; none when absent.
    std::optional<QString> header(const QString &lowercasedName) const;
    // "Last-Event-ID" as an unsigned 64-bit decimal ("+" allowed); none when absent or not one.
    std::optional<quint64> lastEventID() const;
    // The content type begins with "application/json".
    bool isJSON() const;
    // isJSON, or the accept header names "application/json".
    bool wantsJSON() const;
};
