#pragma once

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>

// One listed copy of a member's workspace object, decoded on its own. Its content is shown
// without the "published_by" stamp, which the reconcile owns.
struct PublishedObject
{
    QString id;
    std::optional<QString> updatedAt;
    QJsonObject content;
};

// What one run that read the whole listing did: the local items, the writes, the copies found
// unchanged, the orphans and duplicates retired and the keys published before the run.
struct WorkspaceObjectCounts
{
    int items = 0;
    int wrote = 0;
    int unchanged = 0;
    int retired = 0;
    int deduped = 0;
    int published = 0;
    bool operator==(const WorkspaceObjectCounts &) const = default;
};

// What one kind of local state tells the workspace-object reconcile: its object type, the key
// that matches a published copy to a local item, how an item's object is built and when a copy
// already holds it, and the words of its log lines. Main thread; a member is asked by one run
// at a time (its caller's guard sees to that).
class WorkspaceObjectMember
{
public:
    struct Written
    {
        QString title;
        QJsonObject content;
    };

    virtual ~WorkspaceObjectMember() = default;

    // The object type listed and written ("team").
    virtual QString objectType() const = 0;
    // The words of the log lines: "publish team X failed" (one), "sync teams=" and "could not
    // read published teams" (many).
    virtual QString oneWord() const = 0;
    virtual QString manyWord() const = 0;
    virtual const QLoggingCategory &logCategory() const = 0;

    // The key a listed copy's content names; none: the copy takes no part in the run.
    virtual std::optional<QString> key(const QJsonObject &content) const = 0;
    // What the local state takes back from this user's kept copies, one per key, before its
    // items are read: what this computer lost of what it had published (nothing by default).
    virtual void adopt(const QList<PublishedObject> &kept) { Q_UNUSED(kept) }
    // The local items' keys, read once the listing is in, in their order.
    virtual QStringList localKeys() = 0;
    // The object of one local item, built at its turn (so edits made meanwhile are seen).
    virtual Written build(const QString &key) = 0;
    // Whether the kept copy already holds what `built` would write.
    virtual bool unchanged(const PublishedObject &keeper, const Written &built) const = 0;

    // The log lines; by default built from the words above. A member with its own texts says
    // them here.
    virtual QString skippedLine() const;
    virtual QString retireFailedLine(const QString &key, const QString &error) const;
    virtual QString publishFailedLine(const QString &key, const QString &error) const;
    // The run's closing line (info level); none: the run ends silently.
    virtual std::optional<QString> reportLine(const WorkspaceObjectCounts &counts) const;
};
