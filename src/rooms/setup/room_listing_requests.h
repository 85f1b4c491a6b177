#pragma once

#include "api/api_client.h"
#include "api/api_error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the REST services of a room's listings (incoming webhooks, remote agents) share: where
// their records live, how a request is written, how a typed name is tidied and what a failure
// reads as.

// "/api/workspaces/<ws>/work-packages/<room>/<collection>", each id one percent-encoded segment.
QString roomListingPath(const QString &workspaceId, const QString &roomId,
                        const QString &collection);
// One record's action under the listing: "<listing>/<id>/<verb>".
QString roomListingItemPath(const QString &workspaceId, const QString &roomId,
                            const QString &collection, const QString &id, const QString &verb);
// A JSON request, the body compact when there is one.
APIRequest roomListingRequest(HTTPMethod method, QString path,
                              std::optional<QJsonObject> body = {});

// The name split at whitespace (line breaks included), empty pieces dropped, joined with single
// spaces; none when that is empty or longer than `limit` user-perceived characters.
std::optional<QString> collapsedRoomListingName(const QString &name, int limit);

// The texts one listing gives its failures.
struct RoomListingErrorTexts
{
    QStringList passedThrough; // server codes whose own message the person reads
    QString forbidden;
    QString listingNotFound;
    QString itemNotFound;
};
QString roomListingErrorText(const APIError &error, bool listCall,
                             const RoomListingErrorTexts &texts);
