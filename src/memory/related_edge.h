#pragma once

#include "memory/memory_records.h"

#include <QList>
#include <QString>

#include <limits>
#include <optional>

// One relationship seen from a chosen object: the object at its other end (its title as the
// relationship carries it, else its id), the relationship's type unchanged and which way it
// points. Identified by `edgeId`.
struct RelatedEdge
{
    enum class Direction {
        Outgoing, // the chosen object is the source
        Incoming, // it is the target
    };

    QString edgeId;
    QString objectId;
    QString title;
    QString relationType;
    Direction direction = Direction::Outgoing;

    // The relationships that start or end at `objectId`, in the list's order, at most
    // max(limit, 0) of them; none without an id. One from the object to itself is outgoing.
    static QList<RelatedEdge> edges(const std::optional<QString> &objectId,
                                    const QList<RelationshipDTO> &relationships,
                                    qint64 limit = std::numeric_limits<qint64>::max());

    // The edge as a trust relation: "Conflicts with …" for a contradicting or conflicting type,
    // "Superseded by …"/"Supersedes …" for a superseding or deprecating one, else "Related to …".
    QString trustDescription() const;

    friend bool operator==(const RelatedEdge &a, const RelatedEdge &b);
};

// What the objects browser shows of its selected object: all its related edges counted, the
// first 10 kept.
struct SelectedItemContext
{
    static constexpr int shownEdges = 10;

    QString objectId;
    QString title; // the given title, else the id
    qint64 connectedCount = 0;
    QList<RelatedEdge> edges;

    // None without an id.
    static std::optional<SelectedItemContext> make(const std::optional<QString> &objectId,
                                                   const std::optional<QString> &title,
                                                   const QList<RelationshipDTO> &relationships);

    friend bool operator==(const SelectedItemContext &a, const SelectedItemContext &b);
};
