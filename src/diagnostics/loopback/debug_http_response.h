#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One whole reply of the loopback server before it is written. Every reply closes its
// connection; only the event stream stays open, and it writes its own head.
struct DebugHTTPResponse
{
    // The whole status text, "404 Not Found".
    QString status;
    QString contentType;
    QByteArray body;
    // Written after the standard headers, in this order.
    QList<QPair<QString, QString>> extraHeaders;

    // The bytes on the wire, head and body, for one write: status, Content-Type,
    // Content-Length, "Cache-Control: no-store", "X-Content-Type-Options: nosniff", for HTML
    // "X-Frame-Options: DENY" and "Content-Security-Policy: frame-ancestors 'none'", the extra
    // headers, "Connection: close".
    QByteArray serialized() const;
    // The head alone, Content-Length the body's, as a HEAD request is answered.
    QByteArray serializedHead() const;

    // "text/plain" with the body as given.
    static DebugHTTPResponse plainText(QString status, QByteArray body);
    // "application/json" with the body as given.
    static DebugHTTPResponse json(QString status, QByteArray body);

    // 200, 400, 403, 404, 405, 408, 411, 413, 422 and 503 by their names; any other code as the
    // code and " Status".
    static QString statusLine(int code);
};
