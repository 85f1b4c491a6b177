#include "diagnostics/loopback/debug_http_request.h"

#include "tallowin_kit/http_framing.h"

#include <QUrl>

qint64 DebugHTTPLimits::bodyLimit(const TallowinKit::FramedRequest &head)
{
    return head.method == "POST" && head.rawPath == "/artifacts" ? artifactsBodyLimit
                                                                 : defaultBodyLimit;
}

DebugHTTPRequest DebugHTTPRequest::from(const TallowinKit::FramedRequest &framed)
{
    DebugHTTPRequest request;
    request.method = QString::fromLatin1(framed.method);
    request.path = QString::fromUtf8(framed.rawPath);
    if (framed.authority)
        request.authority = QString::fromUtf8(*framed.authority);
    for (const auto &[key, value] : framed.query.queryItems(QUrl::FullyDecoded))
        request.query.insert(key, value);
    for (auto it = framed.headers.cbegin(); it != framed.headers.cend(); ++it)
        request.headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    request.body = framed.body;
    return request;
}

std::optional<QString> DebugHTTPRequest::header(const QString &lowercasedName) const
{
    const auto found = headers.constFind(lowercasedName);
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<quint64> DebugHTTPRequest::lastEventID() const
{
    QString value = headers.value(QStringLiteral("last-event-id"));
    if (value.startsWith(u'+'))
        value.remove(0, 1);
    if (value.isEmpty())
        return std::nullopt;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool parsed = false;
    const quint64 id = value.toULongLong(&parsed, 10);
    if (!parsed)
        return std::nullopt;
    return id;
}

bool DebugHTTPRequest::isJSON() const
{
    return headers.value(QStringLiteral("content-type"))
        .toLower()
        .startsWith(QStringLiteral("application/json"));
}

bool DebugHTTPRequest::wantsJSON() const
{
    return isJSON()
        || headers.value(QStringLiteral("accept"))
               .toLower()
               .contains(QStringLiteral("application/json"));
}
