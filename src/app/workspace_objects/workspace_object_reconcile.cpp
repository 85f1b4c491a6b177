/*
 * Runs one publishing cycle for a member, from listing to closing log line. listAll() gathers the
 * records, ownCopies() filters them, and run() sorts the result into one keeper per key and its
 * duplicates before it asks the member for local items. Nothing is written until the whole listing
 * is in, because a copy missing from it would look unpublished and be created a second time.
 * retire() and write() log their own failures and return normally, so run() goes on to the next
 * item.
 */
#include "workspace_object_reconcile.h"

#include "api/api_client.h"
#include "api/list_pages.h"
#include "tallowin_kit/url_encoding.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// What a write or retire answers; only that it decodes counts.
struct WriteReply
{
    static std::optional<WriteReply> fromJson(const QJsonValue &value)
    {
        if (!value.isObject())
            return std::nullopt;
        return WriteReply {};
    }
};

QString objectsPath(const QString &workspaceId)
{
    return TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects");
}

QString objectPath(const QString &workspaceId, const QString &objectId)
{
    return objectsPath(workspaceId) + QLatin1Char('/') + TallowinKit::pathSegment(objectId);
}

// The whole listing of the member's type; none when a page failed, could not be followed, or the
// cap was reached with pages still full. A page larger than the program reads is read in fewer
// records.
QCoro::Task<std::optional<QJsonArray>> listAll(APIClient &api, QString workspaceId, QString type)
{
    const CursorList objects = WorkspaceObjectReconcile::objectsList(workspaceId, type);
    // 250 records by 40 pages gives a cap of 10000. It counts records, not requests, so smaller
    // pages may take more than 40 requests. A listing that reaches the cap gives none, even if it
    // happened to end there.
    constexpr int most = WorkspaceObjectReconcile::pageSize * WorkspaceObjectReconcile::maxPages;
    QJsonArray all;
    std::optional<QString> cursor;
    int size = WorkspaceObjectReconcile::pageSize;
    while (all.size() < most) {
        APIResult<ListPage<QList<QJsonObject>>> listed = co_await readListPage<QList<QJsonObject>>(
            api, objects, cursor, size, WorkspaceObjectReconcile::pageSize);
        if (!listed)
            co_return std::nullopt;
        for (const QJsonObject &record : listed.value().data)
            all.append(record);
        // Without a next cursor the listing is whole only if the last page was short: with a limit
        // of 250, 249 sent records end it, while 250 may have more behind them. The page's own
        // limit is used because it may have been asked for with fewer records than pageSize.
        if (!listed.value().next)
            // A full page whose last record names no id cannot be followed.
            co_return listed.value().sent < listed.value().limit ? std::optional(all)
                                                                 : std::nullopt;
        cursor = listed.value().next;
    }
    co_return std::nullopt;
}

void logError(const WorkspaceObjectMember &member, const QString &line)
{
    qCCritical(member.logCategory()).noquote() << line;
}

} // namespace

CursorList WorkspaceObjectReconcile::objectsList(const QString &workspaceId, const QString &type)
{
    const QString base = objectsPath(workspaceId) + QStringLiteral("?type=")
        + TallowinKit::percentEncoded(type) + QStringLiteral("&limit=");
    // The lambda captures base by value, since it is called after this function has returned. base
    // ends in "&limit=", so the number has to be appended before the cursor.
    return {[base](const std::optional<QString> &cursor, int limit) {
                QString path = base + QString::number(limit);
                if (cursor)
                    path += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                return APIRequest::get(path);
            },
            CursorList::Next::LastSentId};
}

std::optional<QString> WorkspaceObjectReconcile::optionalText(const QJsonObject &record,
                                                              const QString &key, bool *bad)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // The flag is set here but never cleared, so a caller can read several fields with one flag
    // and check it once at the end.
    if (!value.isString()) {
        *bad = true;
        return std::nullopt;
    }
    return value.toString();
}

QString WorkspaceObjectMember::skippedLine() const
{
    return QStringLiteral("sync skipped: could not read published %1").arg(manyWord());
}

QString WorkspaceObjectMember::retireFailedLine(const QString &key, const QString &error) const
{
    // The three-argument arg() fills the places in one pass, so a "%1" inside a key or an error
    // text is left as it is.
    return QStringLiteral("retire %1 %2 failed: %3").arg(oneWord(), key, error);
}

QString WorkspaceObjectMember::publishFailedLine(const QString &key, const QString &error) const
{
    return QStringLiteral("publish %1 %2 failed: %3").arg(oneWord(), key, error);
}

std::optional<QString> WorkspaceObjectMember::reportLine(const WorkspaceObjectCounts &counts) const
{
    return QStringLiteral("sync %1=%2 wrote=%3 unchanged=%4 retired=%5 deduped=%6 published=%7")
        .arg(manyWord())
        .arg(counts.items)
        .arg(counts.wrote)
        .arg(counts.unchanged)
        .arg(counts.retired)
        .arg(counts.deduped)
        .arg(counts.published);
}

// The texts are taken by value so that the coroutine's frame holds them across the request. The
// client and the member are references and must outlive it.
QCoro::Task<> WorkspaceObjectReconcile::retire(APIClient &api, QString workspaceId,
                                               QString objectId, QString key,
                                               WorkspaceObjectMember &memberRef)
{
    WorkspaceObjectMember *member = &memberRef;
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Patch, objectPath(workspaceId, objectId), {{"deleted", true}});
    const APIResult<WriteReply> reply = co_await api.requestData<WriteReply>(request);
    if (!reply)
        logError(*member, member->retireFailedLine(key, reply.error().errorDescription()));
}

QCoro::Task<> WorkspaceObjectReconcile::write(APIClient &api, QString workspaceId, QString key,
                                              WorkspaceObjectMember::Written written,
                                              QString userId, std::optional<QString> existingId,
                                              WorkspaceObjectMember &memberRef)
{
    WorkspaceObjectMember *member = &memberRef;
    const QString type = member->objectType();
    QJsonObject content = written.content;
    // The stamp goes in after the member built its content and replaces any value the member put
    // under the same key. Without it the next run would not recognise the copy as this user's and
    // would create another.
    content.insert(publishedByKey, userId);
    const QJsonObject body {{"type", type}, {"title", written.title}, {"content", content}};
    // A known id updates that copy in place; without one a new object is created. Both send the
    // same full body.
    const APIRequest request = existingId
        ? APIRequest::withJson(HTTPMethod::Patch, objectPath(workspaceId, *existingId), body)
        : APIRequest::withJson(HTTPMethod::Post, objectsPath(workspaceId), body);
    const APIResult<WriteReply> reply = co_await api.requestData<WriteReply>(request);
    if (!reply)
        logError(*member, member->publishFailedLine(key, reply.error().errorDescription()));
}

QList<std::pair<QString, PublishedObject>>
WorkspaceObjectReconcile::ownCopies(const QJsonArray &page, const WorkspaceObjectMember &member,
                                    const QString &userId)
{
    QList<std::pair<QString, PublishedObject>> copies;
    for (const QJsonValue &value : page) {
        const QJsonObject record = value.toObject();
        const QJsonValue id = record.value(QStringLiteral("id"));
        if (!value.isObject() || !id.isString() || id.toString().isEmpty())
            continue;
        bool bad = false;
        const std::optional<QString> type = optionalText(record, QStringLiteral("type"), &bad);
        const std::optional<QString> updatedAt
            = optionalText(record, QStringLiteral("updated_at"), &bad);
        const QJsonValue contentValue = record.value(QStringLiteral("content"));
        // A record without a type is skipped here too, as an empty optional differs from any type
        // text.
        if (bad || type != member.objectType() || !contentValue.isObject())
            continue;
        QJsonObject content = contentValue.toObject();
        // take() removes the stamp as it reads it, so the member compares content in the form it
        // builds. A copy that held nothing but the stamp is empty by now and is skipped.
        const QJsonValue stamp = content.take(publishedByKey);
        if (!stamp.isString() || stamp.toString() != userId || content.isEmpty())
            continue;
        const std::optional<QString> key = member.key(content);
        if (!key)
            continue;
        copies.append({*key, PublishedObject {id.toString(), updatedAt, std::move(content)}});
    }
    return copies;
}

QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>>
WorkspaceObjectReconcile::run(Run run, WorkspaceObjectMember &memberRef)
{
    WorkspaceObjectMember *member = &memberRef;
    // Without an owner the run is never gone. An owner that was given but is already null counts
    // as gone, so the run ends before its first request.
    const auto gone = [&run] { return run.owner && run.owner->isNull(); };
    if (run.workspaceId.isEmpty() || run.userId.isEmpty() || gone())
        co_return std::nullopt;
    const QString type = member->objectType();

    const std::optional<QJsonArray> listing = co_await listAll(run.api, run.workspaceId, type);
    // The owner may be destroyed while a request is awaited, and the member may read state that
    // went with it. This is therefore checked after each await and before the member is used
    // again, even for logging.
    if (gone())
        co_return std::nullopt;
    if (!listing) {
        logError(*member, member->skippedLine());
        co_return std::nullopt;
    }

    // One keeper per key, in the order keys were first found; the losers are duplicates.
    QStringList keyOrder;
    QHash<QString, PublishedObject> keepers;
    QList<std::pair<QString, PublishedObject>> duplicates;
    const QList<std::pair<QString, PublishedObject>> copies
        = ownCopies(*listing, *member, run.userId);
    for (const std::pair<QString, PublishedObject> &listed : copies) {
        const QString &key = listed.first;
        const PublishedObject &copy = listed.second;
        const auto kept = keepers.find(key);
        if (kept == keepers.end()) {
            keyOrder.append(key);
            keepers.insert(key, copy);
            continue;
        }
        // The times are compared as text, and a missing one counts as empty, so it loses to any
        // other. For one key listed with "b", "a", "b", the second copy becomes a duplicate, then
        // the third ties with the first and replaces it: one keeper and two duplicates.
        const bool keptIsNewer
            = copy.updatedAt.value_or(QString()) < kept->updatedAt.value_or(QString());
        if (keptIsNewer) {
            duplicates.append({key, copy});
        } else {
            duplicates.append({key, *kept});
            *kept = copy;
        }
    }

    QList<PublishedObject> kept;
    for (const QString &key : std::as_const(keyOrder))
        kept.append(keepers.value(key));
    // adopt() has to come before localKeys(): items taken back here then count as local, while
    // otherwise their copies would be retired as orphans below.
    member->adopt(kept);
    const QStringList localKeys = member->localKeys();

    // These three are fixed before any request goes out. deduped is the number of duplicates
    // found, so a retire that fails does not lower it.
    Counts counts;
    counts.items = int(localKeys.size());
    counts.deduped = int(duplicates.size());
    counts.published = int(keepers.size());

    for (const std::pair<QString, PublishedObject> &duplicate : std::as_const(duplicates)) {
        co_await retire(run.api, run.workspaceId, duplicate.second.id, duplicate.first, *member);
        if (gone())
            co_return std::nullopt;
    }

    // With local items A and B and keepers B and C, A is created, B is updated or left unchanged,
    // and C is left for the orphan pass. That gives items=2 and published=2, and retired=1 if
    // orphans may go.
    for (const QString &key : localKeys) {
        const WorkspaceObjectMember::Written built = member->build(key);
        const auto kept = keepers.constFind(key);
        if (kept != keepers.cend() && member->unchanged(*kept, built)) {
            ++counts.unchanged;
            continue;
        }
        // An empty id makes write() create the object. The id is copied out here, so the await
        // does not depend on the iterator.
        const std::optional<QString> existing
            = kept != keepers.cend() ? std::optional(kept->id) : std::nullopt;
        co_await write(run.api, run.workspaceId, key, built, run.userId, existing, *member);
        if (gone())
            co_return std::nullopt;
        // This counts writes sent, including those whose failure write() has logged.
        ++counts.wrote;
    }

    if (run.retireOrphans) {
        const QSet<QString> local(localKeys.cbegin(), localKeys.cend());
        // Walking keyOrder retires orphans in the order they were listed, which the hash would not
        // keep.
        for (const QString &key : std::as_const(keyOrder)) {
            if (local.contains(key))
                continue;
            const QString id = keepers.value(key).id;
            co_await retire(run.api, run.workspaceId, id, key, *member);
            if (gone())
                co_return std::nullopt;
            ++counts.retired;
        }
    }

    if (const std::optional<QString> line = member->reportLine(counts))
        qCInfo(member->logCategory()).noquote() << *line;
    co_return counts;
}
