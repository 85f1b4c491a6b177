#pragma once

#include "workspace_object_member.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class APIClient;
struct CursorList;

// Brings one member's published workspace objects in line with its local items: lists the
// member's type page by page, keeps one of this user's copies per key (the later "updated_at",
// a tie going to the copy listed later) and retires the others, hands the kept copies to the
// member to take back what it lost, creates or updates each local item's copy unless it is
// unchanged, then retires the copies of items that are gone. Copies it
// writes carry "published_by" (the signed-in user's id); other users' copies, copies of other
// types and records that do not decode are never touched. Requests go one at a time; failures
// of single writes are logged and the run goes on. Main thread; the caller guards against a
// second run of the same member.
class WorkspaceObjectReconcile
{
public:
    static constexpr int pageSize = 250;
    // A listing longer than this many full pages is not trusted to be whole.
    static constexpr int maxPages = 40;
    // The listing of a member's type, in pages of at most `pageSize` objects.
    static CursorList objectsList(const QString &workspaceId, const QString &type);
    static inline const QString publishedByKey = QStringLiteral("published_by");

    struct Run
    {
        APIClient &api;
        QString workspaceId;
        // Whose copies the run may touch; empty: none, so the run does nothing.
        QString userId;
        // False while the local state may be incomplete (its hydration failed): copies whose
        // item is missing locally are kept.
        bool retireOrphans = true;
        // When given, the run ends after any request once this object is gone (what the member
        // reads may have gone with it).
        std::optional<QPointer<const QObject>> owner;
    };

    using Counts = WorkspaceObjectCounts;

    // The counts of a run that read the whole listing; none when it did nothing or skipped.
    static QCoro::Task<std::optional<Counts>> run(Run run, WorkspaceObjectMember &member);

    // One write of a member's copy as a run sends it: stamped for `userId`, an update of
    // `existingId` or a create; a failure is logged with the member's line.
    static QCoro::Task<> write(APIClient &api, QString workspaceId, QString key,
                               WorkspaceObjectMember::Written written, QString userId,
                               std::optional<QString> existingId, WorkspaceObjectMember &member);
    // Marks one copy deleted; a failure is logged with the member's line.
    static QCoro::Task<> retire(APIClient &api, QString workspaceId, QString objectId, QString key,
                                WorkspaceObjectMember &member);

    // The copies of one page that take part: the member's type, this user's stamp, a non-empty
    // content with the member's key; each record decoded on its own.
    static QList<std::pair<QString, PublishedObject>>
    ownCopies(const QJsonArray &page, const WorkspaceObjectMember &member, const QString &userId);

    // A record's optional text: absent and null read as none; a value of another kind sets
    // `bad`, which marks the record unreadable.
    static std::optional<QString> optionalText(const QJsonObject &record, const QString &key,
                                               bool *bad);
};
