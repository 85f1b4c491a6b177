#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace TallowinKit {
struct FramedRequest;
}

// Limits of what the loopback server reads of one request (its head is at most the framing's
// `TallowinKit::HttpFraming::maxHeadBytes`).
namespace DebugHTTPLimits {
// Bytes asked of the socket per read.
inline constexpr qsizetype receiveChunk = 65536;
inline constexpr qint64 defaultBodyLimit = 262144;
// "POST /artifacts" carries whole files.
inline constexpr qint64 artifactsBodyLimit = 8388608;
// The largest body the request may carry, given its head.
qint64 bodyLimit(const TallowinKit::FramedRequest &head);
} // namespace DebugHTTPLimits

// One request as the loopback server read it, framed strictly by the kit's `HttpFraming` (a
// head it refuses never reaches the routes); what the routes read of it.
struct DebugHTTPRequest
{
    // As received, case kept.
    QString method;
    // Raw: not percent-decoded, without the query. An absolute-form target ("http://host/p")
    // gives its path, and its authority below.
    QString path = QStringLiteral("/");
    // The host and port of an absolute-form target; none for the usual "/p".
    std::optional<QString> authority;
    // Keys and values percent-decoded ("+" stays); a later key replaces an earlier.
    QHash<QString, QString> query;
    // Names lowercased; a later header replaces an earlier one of the same name.
    QHash<QString, QString> headers;
    QByteArray body;

    static DebugHTTPRequest from(const TallowinKit::FramedRequest &framed);

    // The header's value by its lowercased name; none when absent.
    std::optional<QString> header(const QString &lowercasedName) const;
    // "Last-Event-ID" as an unsigned 64-bit decimal ("+" allowed); none when absent or not one.
    std::optional<quint64> lastEventID() const;
    // The content type begins with "application/json".
    bool isJSON() const;
    // isJSON, or the accept header names "application/json".
    bool wantsJSON() const;
};
