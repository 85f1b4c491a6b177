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
    // The local items' keys, read once at the start of a run, in their order.
    virtual QStringList localKeys() = 0;
    // The object of one local item, built at its turn (so edits made meanwhile are seen).
    virtual Written build(const QString &key) = 0;
    // Whether the kept copy already holds what `built` would write.
    virtual bool unchanged(const PublishedObject &keeper, const Written &built) const = 0;
};
