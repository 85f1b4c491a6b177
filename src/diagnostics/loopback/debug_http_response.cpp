#include "diagnostics/loopback/debug_http_response.h"

QByteArray DebugHTTPResponse::serialized() const
{
    QByteArray bytes = serializedHead();
    bytes.append(body);
    return bytes;
}

QByteArray DebugHTTPResponse::serializedHead() const
{
    QString head = QStringLiteral("HTTP/1.1 ") + status + QStringLiteral("\r\n")
        + QStringLiteral("Content-Type: ") + contentType + QStringLiteral("\r\n")
        + QStringLiteral("Content-Length: ") + QString::number(body.size()) + QStringLiteral("\r\n")
        + QStringLiteral("Cache-Control: no-store\r\n")
        + QStringLiteral("X-Content-Type-Options: nosniff\r\n");
    // No page of ours may be framed by another site's page, which could lure clicks onto it.
    if (contentType.startsWith(QStringLiteral("text/html")))
        head += QStringLiteral("X-Frame-Options: DENY\r\n"
                               "Content-Security-Policy: frame-ancestors 'none'\r\n");
    for (const auto &[name, value] : extraHeaders)
        head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    head += QStringLiteral("Connection: close\r\n\r\n");
    return head.toUtf8();
}

DebugHTTPResponse DebugHTTPResponse::plainText(QString status, QByteArray body)
{
    return {std::move(status), QStringLiteral("text/plain"), std::move(body), {}};
}

DebugHTTPResponse DebugHTTPResponse::json(QString status, QByteArray body)
{
    return {std::move(status), QStringLiteral("application/json"), std::move(body), {}};
}

QString DebugHTTPResponse::statusLine(int code)
{
    switch (code) {
    case 200:
        return QStringLiteral("200 OK");
    case 400:
        return QStringLiteral("400 Bad Request");
    case 403:
        return QStringLiteral("403 Forbidden");
    case 404:
        return QStringLiteral("404 Not Found");
    case 405:
        return QStringLiteral("405 Method Not Allowed");
    case 408:
        return QStringLiteral("408 Request Timeout");
    case 411:
        return QStringLiteral("411 Length Required");
    case 413:
        return QStringLiteral("413 Payload Too Large");
    case 422:
        return QStringLiteral("422 Unprocessable Entity");
    case 503:
        return QStringLiteral("503 Service Unavailable");
    default:
        return QString::number(code) + QStringLiteral(" Status");
    }
}
