#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// Personas users share with each other, with their public handles. Records use camelCase keys.
// Reach it as state.area<CommunityPersonas>(); tests seed entries and move them through review.
// An entry changed is found through `find`, which records it for the next save.
struct CommunityPersonas
{
    static inline const QString keptAs = QStringLiteral("community");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept();

    struct Entry
    {
        QString id;
        QString authorUserId;
        QJsonObject recipe;
        QString status = QStringLiteral("pending"); // "pending", "published" or "rejected"
        std::optional<QString> reviewNotes;
        QSet<QString> likedBy; // user ids
        int installCount = 0;
        QString createdAt;
        qint64 sequence = 0; // publication order, the tie-break of "trending"
    };

    ChangedRows changes;
    KeptMap<QString> handleByUser {changes, QStringLiteral("handle")};
    // In publication order; added through `add`.
    QList<Entry> entries;
    qint64 nextSequence = 0;
    // A key left out of every card and submission served, to check how clients take a record
    // that lacks it.
    std::optional<QString> omittedKey;

    // A new entry by `authorUserId`; `id` empty: one is made. The entry as stored.
    Entry &add(CloudState &state, const QString &authorUserId, const QJsonObject &recipe,
               const QString &status = QStringLiteral("pending"), QString id = {});
    // The entry to change (recorded for the next save), or null.
    Entry *find(const QString &id);
    // Review outcomes; false for an unknown entry.
    bool publish(const QString &id);
    bool reject(const QString &id, const std::optional<QString> &notes);

    // The gallery order: likes and adoptions together, highest first; then the earlier
    // publication.
    QList<const Entry *> trending() const;
    QJsonObject cardJson(const Entry &entry, const QString &viewerUserId) const;
    // A submission with the card's keys as well.
    QJsonObject submissionJson(const Entry &entry, const QString &viewerUserId) const;
    // Whether a handle has 3 to 20 letters, digits or underscores.
    static bool isValidHandle(const QString &handle);

private:
    qsizetype indexOf(const QString &id) const;
    static QJsonObject rowOf(const Entry &entry);
    // Each entry's place by id as last seen, checked at each use.
    mutable QHash<QString, qsizetype> m_index;
    // The places of the published entries, ascending: the gallery reads these, not every
    // submission. Kept by the restore, `add`, `publish` and `reject`.
    QList<qsizetype> m_published;
    void placePublished(qsizetype at);
};

} // namespace LocalCloud
