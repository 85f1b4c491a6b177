/*
 * Keeps collections, their members and their activity in public hashes that a test can fill and
 * inspect directly. Each call first awaits prelude(), which may pause or refuse it, and then runs
 * to its end without suspending again, so overlapping calls on the main thread cannot interleave
 * inside a table update. Membership is the source for member counts, and shown() puts the current
 * count and permissions into a stored detail. Adding and removing leave a Change in lastChange,
 * which undoRemoveObjects consumes.
 */
#pragma once

#include "foundation/text_trimming.h"
#include "memory/collections/collections_service.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <limits>

namespace TestSupport {

// The collections service without a network: every answer from its own tables, after a pause on
// the injected sleeper, failing with `injectedError` while it is set, and refusing writes with
// "insufficient_role" while `canWrite` is false. Details and summaries show the member count
// and `canWrite` as every permission. Its own failures carry the request id "fake"; collections
// it creates belong to "ws_demo". Header-only: the test programs that use it link the memory
// area. Main thread; calls may overlap only across its pause.
class FakeCollectionsService final : public CollectionsService
{
public:
    // What listObjects shows for an object, looked up in objectTitles by the object's id.
    struct Title
    {
        QString title;
        QString type;
    };
    // The latest add or remove of one collection, holding only what really changed. Undoing it
    // puts `removed` back and takes `added` out.
    struct Change
    {
        QString token;
        QStringList removed;
        QStringList added;
    };

    explicit FakeCollectionsService(TallowinKit::Sleeper &sleeper)
        : m_sleeper(sleeper)
    { }

    QHash<QString, Title> objectTitles;
    // Collection id to its member ids, in the order they were added. Adding and removing need an
    // entry here, even an empty one, or they answer not found, so a test that fills `collections`
    // by hand must fill this too.
    QHash<QString, QStringList> membership;
    QHash<QString, CollectionDetailDTO> collections;
    QHash<QString, QList<CollectionActivityDTO>> activity;
    // One change per collection: a newer add or remove replaces the older one, whose token then
    // stops working.
    QHash<QString, Change> lastChange;
    QHash<QString, CollectionMemberSource> addedVia; // collection -> where the last add came from
    // Stays in force for each later call until the test clears it.
    std::optional<APIError> injectedError;
    bool canWrite = true;

    double latency() const { return m_latency; }
    // Seconds before every call (zero or less: none). A pause that is not finite, or longer
    // than a 64-bit count of nanoseconds holds, is refused and the latency stays.
    bool setLatency(double seconds)
    {
        // The finite check has to be there of its own: NaN and minus infinity both compare as not
        // greater than the limit and would pass the second test.
        if (!std::isfinite(seconds) || seconds * 1e9 > double(std::numeric_limits<quint64>::max()))
            return false;
        m_latency = seconds;
        return true;
    }

    // Matches the query anywhere in the name, ignoring case; a missing or blank query lists all
    // collections. The second argument is ignored, as everything fits in one page. Arguments are
    // taken by value because the coroutine still needs them after its pause.
    QCoro::Task<APIResult<CollectionsPage<CollectionSummaryDTO>>>
    listCollections(std::optional<QString> query, std::optional<QString>) override
    {
        if (std::optional<APIError> refused = co_await prelude(false))
            co_return *refused;
        const QString needle = trimmed(query.value_or(QString())).toLower();
        QList<CollectionSummaryDTO> items;
        for (const CollectionDetailDTO &detail : collections) {
            if (!needle.isEmpty() && !detail.name.toLower().contains(needle))
                continue;
            items.append(CollectionSummaryDTO {detail.id, detail.workspaceId, detail.name,
                                               detail.description, memberCount(detail.id),
                                               detail.createdAt, detail.updatedAt});
        }
        // The hash has no defined order, so without sorting the list could differ from run to run.
        std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        co_return CollectionsPage<CollectionSummaryDTO> {items, std::nullopt};
    }

    QCoro::Task<APIResult<CollectionDetailDTO>> getCollection(QString id) override
    {
        if (std::optional<APIError> refused = co_await prelude(false))
            co_return *refused;
        if (!collections.contains(id))
            co_return APIError::notFound(fake);
        // Goes through shown() because the stored count is not kept up to date: a detail stored
        // with 0 and three members now is answered with 3.
        co_return shown(collections.value(id));
    }

    QCoro::Task<APIResult<CollectionsPage<CollectionActivityDTO>>>
    listActivity(QString id, std::optional<QString>) override
    {
        if (std::optional<APIError> refused = co_await prelude(false))
            co_return *refused;
        // An unknown collection gives an empty page here, not an error. The service itself only
        // records a creation; a test that wants other activity puts it into the table.
        co_return CollectionsPage<CollectionActivityDTO> {activity.value(id), std::nullopt};
    }

    QCoro::Task<APIResult<CollectionsPage<CollectionMemberDTO>>>
    listObjects(QString id, std::optional<QString>) override
    {
        if (std::optional<APIError> refused = co_await prelude(false))
            co_return *refused;
        QList<CollectionMemberDTO> members;
        for (const QString &objectId : membership.value(id)) {
            // A member without a title is left out of the list, though memberCount still counts
            // it.
            if (!objectTitles.contains(objectId))
                continue;
            const Title title = objectTitles.value(objectId);
            // The time and the source are the same for all members; how the last add was made is
            // found in addedVia instead.
            members.append(CollectionMemberDTO {objectId, title.title, title.type,
                                                QStringLiteral("2026-06-17T10:00:00Z"),
                                                CollectionMemberSource::Search});
        }
        co_return CollectionsPage<CollectionMemberDTO> {members, std::nullopt};
    }

    // Finds the collections that share members with this one, the largest overlap first. With
    // members a, b, c here and b, c, d there, the shared count is 2. An unknown id has no members
    // and so no relations.
    QCoro::Task<APIResult<QList<RelatedCollectionDTO>>> listRelated(QString id) override
    {
        if (std::optional<APIError> refused = co_await prelude(false))
            co_return *refused;
        // A named copy, since both iterators given to the set must come from the same living list.
        const QStringList mine = membership.value(id);
        const QSet<QString> own(mine.cbegin(), mine.cend());
        QList<RelatedCollectionDTO> related;
        for (const CollectionDetailDTO &other : collections) {
            if (other.id == id)
                continue;
            const QStringList theirs = membership.value(other.id);
            QSet<QString> shared(theirs.cbegin(), theirs.cend());
            shared.intersect(own);
            if (!shared.isEmpty())
                related.append({other.id, other.name, qint64(shared.size())});
        }
        std::sort(related.begin(), related.end(),
                  [](const auto &a, const auto &b) { return a.sharedCount > b.sharedCount; });
        co_return related;
    }

    QCoro::Task<APIResult<CollectionDetailDTO>>
    createCollection(QString name, std::optional<QString> description) override
    {
        if (std::optional<APIError> refused = co_await prelude(true))
            co_return *refused;
        // Trimmed before the comparison, so " Reading" collides with an existing "reading". No
        // suspension lies between this check and the insert, so of two overlapping calls with one
        // name the later to resume is refused.
        const QString clean = trimmed(name);
        for (const CollectionDetailDTO &detail : collections) {
            if (detail.name.compare(clean, Qt::CaseInsensitive) == 0)
                co_return APIError::server(
                    QStringLiteral("duplicate_name"),
                    QStringLiteral("A collection with that name already exists."), fake);
        }
        const QString id = QStringLiteral("col_") + uuidPrefix(8);
        // Fixed times keep the answers predictable; renameCollection writes a later one, so a test
        // can see updatedAt move.
        const QString at = QStringLiteral("2026-06-19T12:00:00Z");
        const CollectionDetailDTO detail {
            id,    QStringLiteral("ws_demo"),
            clean, description,
            0,     at,
            at,    CollectionPermissionsDTO {canWrite, canWrite, canWrite}};
        collections.insert(id, detail);
        // The empty entry is what lets addObjects and removeObjects accept the new collection.
        membership.insert(id, {});
        activity.insert(
            id,
            {CollectionActivityDTO {QStringLiteral("act_") + id + "_0",
                                    CollectionActivityDTO::Kind::Created, std::nullopt, at}});
        co_return detail;
    }

    QCoro::Task<APIResult<CollectionDetailDTO>> renameCollection(QString id, QString name) override
    {
        if (std::optional<APIError> refused = co_await prelude(true))
            co_return *refused;
        // Checked first because operator[] below would insert an empty detail for an unknown id.
        if (!collections.contains(id))
            co_return APIError::notFound(fake);
        // A reference into the table, so the edits are stored; it must not be held across a
        // suspension, during which another call could insert and move the entry.
        CollectionDetailDTO &detail = collections[id];
        detail.name = trimmed(name);
        detail.updatedAt = QStringLiteral("2026-06-19T13:00:00Z");
        co_return shown(detail);
    }

    QCoro::Task<APIResult<void>> addObjects(QString id, QStringList objectIds,
                                            CollectionMemberSource via) override
    {
        if (std::optional<APIError> refused = co_await prelude(true))
            co_return *refused;
        if (!membership.contains(id))
            co_return APIError::notFound(fake);
        // Holds only ids that are new, skipping present members and repeats within the request.
        // Adding a, b, b to a collection of a gives just b, so undoing it leaves a in place.
        QStringList added;
        for (const QString &objectId : objectIds) {
            if (!membership.value(id).contains(objectId) && !added.contains(objectId))
                added.append(objectId);
        }
        membership[id] << added;
        addedVia.insert(id, via);
        // The call returns no token, so a test that wants to undo an add reads it from here. An
        // add with nothing new still replaces the previous change.
        lastChange.insert(id, Change {QStringLiteral("undo_") + uuidPrefix(6), {}, added});
        co_return {};
    }

    QCoro::Task<APIResult<CollectionRemoveResultDTO>> removeObjects(QString id,
                                                                    QStringList objectIds) override
    {
        if (std::optional<APIError> refused = co_await prelude(true))
            co_return *refused;
        if (!membership.contains(id))
            co_return APIError::notFound(fake);
        // Ids that are not members are ignored. Asking to remove b and x from a, b, c removes b,
        // keeps a and c in order, and reports 1.
        const QSet<QString> asked(objectIds.cbegin(), objectIds.cend());
        QStringList removed;
        QStringList kept;
        for (const QString &member : membership.value(id))
            (asked.contains(member) ? removed : kept).append(member);
        membership[id] = kept;
        const QString token = QStringLiteral("undo_") + uuidPrefix(6);
        lastChange.insert(id, Change {token, removed, {}});
        // The token is handed out only when something was removed, so the caller has nothing to
        // undo otherwise.
        co_return CollectionRemoveResultDTO {qint64(removed.size()),
                                             removed.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(token)};
    }

    QCoro::Task<APIResult<void>> undoRemoveObjects(QString id, QString token) override
    {
        if (std::optional<APIError> refused = co_await prelude(true))
            co_return *refused;
        // An unknown collection, an already used token and one replaced by a newer change all end
        // in the same "undo_expired" error.
        if (!lastChange.contains(id) || lastChange.value(id).token != token)
            co_return APIError::server(QStringLiteral("undo_expired"),
                                       QStringLiteral("That change can no longer be undone."),
                                       fake);
        // Taking the change out of the table makes its token work once.
        const Change change = lastChange.take(id);
        QStringList members = membership.value(id);
        // Restored members go to the end, not to their former places: a, b, c without b becomes a,
        // c, b. The check avoids a double entry if the test has put the member back in the table
        // itself.
        for (const QString &restored : change.removed) {
            if (!members.contains(restored))
                members.append(restored);
        }
        for (const QString &added : change.added)
            members.removeAll(added);
        membership.insert(id, members);
        co_return {};
    }

    // The request id in the errors this class makes itself; an injected error keeps its own.
    inline static const QString fake = QStringLiteral("fake");

private:
    // The pause first, then the injected error, then the write permission.
    QCoro::Task<std::optional<APIError>> prelude(bool isWrite)
    {
        if (m_latency > 0)
            co_await m_sleeper.sleep(TallowinKit::Milliseconds(qint64(m_latency * 1000)));
        if (injectedError)
            co_return *injectedError;
        if (isWrite && !canWrite)
            co_return APIError::forbidden(QStringLiteral("insufficient_role"), fake);
        co_return std::nullopt;
    }

    qint64 memberCount(const QString &id) const { return membership.value(id).size(); }

    // Works on its own copy, so the stored detail keeps its old count and permissions.
    CollectionDetailDTO shown(CollectionDetailDTO detail) const
    {
        detail.objectCount = memberCount(detail.id);
        detail.permissions = CollectionPermissionsDTO {canWrite, canWrite, canWrite};
        return detail;
    }

    static QString trimmed(const QString &text) { return trimSpacesKeepingLineBreaks(text); }

    // Upper-case hex for ids and tokens. The first hyphen of a UUID is its ninth character, so
    // lengths up to 8 give digits and letters only.
    static QString uuidPrefix(int length)
    {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(length);
    }

    // Held by reference, so the sleeper must outlive the service and its waiting calls.
    TallowinKit::Sleeper &m_sleeper;
    double m_latency = 0;
};

} // namespace TestSupport
