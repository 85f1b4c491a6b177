#pragma once

#include "memory/json_value.h"
#include "memory/related_edge.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The detail record of one memory object with its revisions, provenance and verification, and
// the rules that turn it into what the object page shows. Decoded strictly (see
// memory_records.h); pure functions of the record and the `now` their caller passes.

// One stored revision; higher numbers are newer.
struct RevisionDTO
{
    QString id;
    qint64 revisionNumber = 0;
    QString createdAt; // may be empty
    QString createdBy;

    static std::optional<RevisionDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const RevisionDTO &a, const RevisionDTO &b);
};

// Where the current content came from; an empty object is enough.
struct ProvenanceDTO
{
    std::optional<QString> source; // the source's wire name
    std::optional<double> confidence; // a fraction, 1.0 certain

    static std::optional<ProvenanceDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const ProvenanceDTO &a, const ProvenanceDTO &b);
};

// One write in the provenance history.
struct ProvenanceEntryDTO
{
    std::optional<QString> revisionId;
    std::optional<QString> source;
    std::optional<double> confidence;
    std::optional<QString> toolName; // underscores separate its words
    std::optional<QString> via; // "native": an edit made in this application
    QString createdBy;
    QString createdAt; // may be empty

    static std::optional<ProvenanceEntryDTO> fromJson(const QJsonValue &value);
    // The revision id, the time and the tool name run together (absent parts empty).
    QString id() const;
    friend bool operator==(const ProvenanceEntryDTO &a, const ProvenanceEntryDTO &b);
};

// The latest verification verdict: "valid", "potentially_stale", "flagged" or any other text.
struct VerificationDTO
{
    QString status;
    std::optional<QString> reason;
    std::optional<QString> at;
    std::optional<QString> by;

    static std::optional<VerificationDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const VerificationDTO &a, const VerificationDTO &b);
};

// One row of an object's provenance details.
struct ProvenanceDetailRow
{
    QString id;
    QString headline; // what happened
    QString detail; // who, when and how confident, joined by " · "
    QString systemImage;

    // "save memory · Claude", "Edited in app" or "Saved by you"; "agent-7 · 2 hours ago · 90%
    // confidence".
    static ProvenanceDetailRow fromEntry(const ProvenanceEntryDTO &entry, const QDateTime &now);
    // "Version 3"; "agent-7 · Never".
    static ProvenanceDetailRow fromRevision(const RevisionDTO &revision, const QDateTime &now);

    bool operator==(const ProvenanceDetailRow &) const = default;
};

// One memory object with its history.
struct MemoryObjectDetailDTO
{
    QString id;
    QString workspaceId;
    QString type;
    QString title; // may be empty
    std::optional<JSONValue> content;
    std::optional<JSONValue> metadata;
    QString createdAt;
    QString updatedAt;
    QList<RevisionDTO> revisions; // may be empty
    ProvenanceDTO provenance;
    std::optional<QString> kind;
    std::optional<QList<ProvenanceEntryDTO>> provenanceHistory;
    std::optional<QStringList> contributingTools;
    std::optional<VerificationDTO> verification;

    static std::optional<MemoryObjectDetailDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const MemoryObjectDetailDTO &a, const MemoryObjectDetailDTO &b);

    // One row per history entry when the history has any, else one per revision, newest
    // number first (equal numbers keep their order).
    QList<ProvenanceDetailRow> provenanceRows(const QDateTime &now) const;
};

// The related objects of one group, in the order they were given. Identified by `title`.
struct ContextGroup
{
    QString title; // "Related Research", "Related Decisions", "Related Conversations" or
                   // "Related Artifacts"
    QList<RelatedEdge> edges;

    // The group of a relation type, by the first word the lower-cased type contains.
    static QString titleFor(const QString &relationType);
    // The non-empty groups in the fixed order above.
    static QList<ContextGroup> groups(const QList<RelatedEdge> &edges);

    friend bool operator==(const ContextGroup &a, const ContextGroup &b)
    {
        return a.title == b.title && a.edges == b.edges;
    }
};

// A source's display name: a coding tool's `providerName` ("Claude") for its kind, its aliases
// and its `otherKinds`, "Ondrel", "you" or "an unknown source" for the wire names that stand for
// them (spaces and tabs around, any letter case), else the source exactly as given.
QString sourceDisplayName(const std::optional<QString> &source);

// A confidence as a whole percentage, halves away from zero (0.285 gives 28, its product being
// just under 28.5); none when it cannot be held in 64 bits.
std::optional<qint64> confidencePercent(double confidence);
