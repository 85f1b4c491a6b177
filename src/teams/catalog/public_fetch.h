#pragma once

#include "tallowin_kit/duration.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// The plain requests for what the cloud publishes to everyone (the CLI catalog, the persona
// library): no token, no workspace, no retry, no redirects followed.
namespace PublicFetch {

// `path` appended to the base's own path (resolving would drop its last segment), no query;
// none for a base that is not an absolute URL.
std::optional<QUrl> url(const QUrl &apiBase, const QString &path);
// The body of a 2xx reply; none for a transfer error, a time-out or another status.
QCoro::Task<std::optional<QByteArray>> get(QNetworkAccessManager &network, QUrl url,
                                           TallowinKit::Milliseconds timeout);

} // namespace PublicFetch
