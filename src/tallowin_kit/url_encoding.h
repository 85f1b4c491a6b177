#pragma once

#include <QString>
#include <QUrl>

namespace TallowinKit {

// Every id, key, cursor and query value put into a request goes through this: everything but
// the RFC 3986 unreserved characters is percent-encoded, so a "/", "&", "=", "+", "#" or "?" in
// a value can never address another resource or change the query.
inline QString percentEncoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace TallowinKit
