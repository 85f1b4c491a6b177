/*
 * Builds the paths and requests for a room listing's REST calls, tidies the names typed for its
 * records and turns an API error into the sentence shown. The item path extends the listing path.
 * Both encode the ids but append the collection and the verb as given, so callers must pass those
 * two ready for a URL.
 */
#include "rooms/setup/room_listing_requests.h"

#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// Counts grapheme clusters, so an emoji joined from several code points counts as 1, where
// QString::size() gives more.
int perceivedLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and each step ends one cluster, so empty text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString roomListingPath(const QString &workspaceId, const QString &roomId,
                        const QString &collection)
{
    return TallowinKit::workspacePath(workspaceId) + QStringLiteral("/work-packages/")
        + TallowinKit::pathSegment(roomId) + QLatin1Char('/') + collection;
}

QString roomListingItemPath(const QString &workspaceId, const QString &roomId,
                            const QString &collection, const QString &id, const QString &verb)
{
    return roomListingPath(workspaceId, roomId, collection) + QLatin1Char('/')
        + TallowinKit::pathSegment(id) + QLatin1Char('/') + verb;
}

APIRequest roomListingRequest(HTTPMethod method, QString path, std::optional<QJsonObject> body)
{
    APIRequest request;
    request.method = method;
    request.path = std::move(path);
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return request;
}

std::optional<QString> collapsedRoomListingName(const QString &name, int limit)
{
    const QString collapsed
        = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
              .join(QLatin1Char(' '));
    // The limit is inclusive and applies after collapsing: "  a   b " becomes "a b", which passes
    // a limit of 3.
    if (collapsed.isEmpty() || perceivedLength(collapsed) > limit)
        return std::nullopt;
    return collapsed;
}

QString roomListingErrorText(const APIError &error, bool listCall,
                             const RoomListingErrorTexts &texts)
{
    switch (error.kind()) {
    case APIError::Kind::Forbidden:
        return texts.forbidden;
    case APIError::Kind::NotFound:
        return listCall ? texts.listingNotFound : texts.itemNotFound;
    case APIError::Kind::Server:
        // A server code outside the list gets the general sentence below, not its own message.
        if (texts.passedThrough.contains(error.code()))
            return error.message();
        break;
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline.");
    default:
        break;
    }
    return QStringLiteral("Something went wrong. Try again.");
}
