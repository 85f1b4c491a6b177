#pragma once

#include "foundation/text_sharing.h"
#include "tallowin_kit/json_value.h"
#include "tallowin_kit/wire_records.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The wire records of a room's detail and of the archive requests. Read-only values decoded
// with their snake-case keys: a required member that is missing, null or mistyped fails the
// record (and the reply), an optional one is absent when missing or null, a lenient one takes
// its default. Timestamps stay the server's text.

// The outside sender that filed a card: an incoming webhook or an inbox. It must name one.
struct WPIngestSource
{
    std::optional<QString> webhookID;
    std::optional<QString> inboxID;
    QString name;
    std::optional<QString> url;

    bool operator==(const WPIngestSource &) const = default;

    // None without a sender, without a text "name", or for a value that is no object.
    static std::optional<WPIngestSource> fromJson(const QJsonValue &value);
};

// A card's state as a task target reports it. Every member is lenient; only a value that is no
// object fails.
struct WPTaskState
{
    QString status; // "ready", "claimed", "running", "completed", "blocked", "failed", ...
    std::optional<QString> agentID; // the agent working the card
    std::optional<QString> blockerReason;
    qint64 reclaimCount = 0;
    std::optional<QString> dueDate;
    std::optional<QString> updatedAt;
    std::optional<qint64> step;
    bool held = false;
    std::optional<WPIngestSource> ingestSource; // absent as well when the source fails its check
    std::optional<QString> assigneeID; // assigned, not yet claimed

    bool operator==(const WPTaskState &) const = default;

    static std::optional<WPTaskState> fromJson(const QJsonValue &value);
    // The words shown for a status: "In progress" for "running" in any case, else the status
    // with "_" as spaces and a capital first letter.
    static QString statusLabel(const QString &status);
};

// One edge from a room to another object (identity: `edgeId`); "contains" links a room to each
// of its cards.
struct WorkPackageLinkDTO
{
    struct Target
    {
        QString id;
        QString title;
        QString kind;
        QString type;
        std::optional<WPTaskState> task; // the card's state when the target is a task

        bool operator==(const Target &) const = default;
        static std::optional<Target> fromJson(const QJsonValue &value);
    };

    // What the board reads from a link's metadata. One reading function per member: the
    // decoders fill the summary with them, and a link without a summary is read by the same ones.
    struct MetadataSummary
    {
        std::optional<QString> taskID; // the trimmed "task_id" text, none when empty
        std::optional<QString> severity; // the "severity" text
        std::optional<QString> defectClass; // the "defect_class" text

        static std::optional<QString>
        taskIDOf(const std::optional<TallowinKit::JSONValue> &metadata);
        static std::optional<QString>
        severityOf(const std::optional<TallowinKit::JSONValue> &metadata);
        static std::optional<QString>
        defectClassOf(const std::optional<TallowinKit::JSONValue> &metadata);
        static MetadataSummary of(const std::optional<TallowinKit::JSONValue> &metadata);
    };

    // The summary of `metadata`, kept beside it so a board built again and again does not walk
    // the metadata's JSON each time. It is derived, so it is no part of the value: a decoded
    // link equals the same link built by hand without one, hence equality is always true.
    struct MetadataMemo
    {
        std::optional<MetadataSummary> summary;

        bool operator==(const MetadataMemo &) const { return true; }
    };

    QString edgeId;
    QString edgeType;
    std::optional<TallowinKit::JSONValue> metadata;
    Target target;
    QString createdAt;
    MetadataMemo metadataMemo; // set by the decoders; keep it in step when changing `metadata`

    // The metadata's members as the summary has them, or read from `metadata` without one.
    std::optional<QString> metadataTaskID() const;
    std::optional<QString> metadataSeverity() const;
    std::optional<QString> metadataDefectClass() const;

    // The words the links of one reply repeat, each member's shared among them.
    struct Words
    {
        TextSharing edgeTypes;
        TextSharing kinds; // the targets' kinds and types
        TextSharing times; // created and updated
        TextSharing statuses;
        TextSharing agents; // claimants and assignees
    };

    bool operator==(const WorkPackageLinkDTO &) const = default;
    static std::optional<WorkPackageLinkDTO> fromJson(const QJsonValue &value);
    // The same link, its repeated words shared through `words` with the other links of its
    // reply.
    static std::optional<WorkPackageLinkDTO> fromJson(const QJsonValue &value, Words &words);
};

// What the board reads of each of a detail's links, as small numbers in one flat array in the
// links' order. The board is built again on every change, and in a large room the links and
// their strings are out of cache: walking this instead reads a few bytes a link, in order. It is
// read from the links with their own readers, so it holds no rule of its own, and it answers
// only for the very list it was made from.
class WorkPackageLinkIndex
{
public:
    enum class Edge : quint8 { Other, Contains, Produced, HasDefect };

    struct Entry
    {
        Edge edge = Edge::Other;
        qint32 status = -1; // the target's task status in statuses(), -1 without a task
        qint32 time = 0; // the creation time's rank among the links' distinct times, in text order
        qint32 card = -1; // a "contains" link's target id, numbered as ids()
        qint32 taskID = -1; // a file's or defect's metadata task id, numbered as ids(); -1: none
    };

    static std::shared_ptr<const WorkPackageLinkIndex> of(const QList<WorkPackageLinkDTO> &links);

    // Made from this list and unchanged since: the index holds the list, so changing it (or a
    // copy of it) detaches it from the index's.
    bool indexes(const QList<WorkPackageLinkDTO> &links) const;
    const QList<Entry> &entries() const { return m_entries; }
    const QStringList &statuses() const { return m_statuses; }
    qint32 times() const { return m_times; } // how many distinct creation times
    qint32 ids() const { return m_ids; } // how many distinct card and task ids

private:
    QList<WorkPackageLinkDTO> m_links;
    QList<Entry> m_entries;
    QStringList m_statuses;
    qint32 m_times = 0;
    qint32 m_ids = 0;
};

// One room's detail: its memory object and its links; one bad link fails it whole. The links
// share their repeated words (see WorkPackageLinkDTO's second decoder).
struct WorkPackageDetailDTO
{
    // The index of `links`, set by the decoders. Derived, so no part of the value: a decoded
    // detail equals the same detail built by hand without one.
    struct LinkIndexMemo
    {
        std::shared_ptr<const WorkPackageLinkIndex> index;

        bool operator==(const LinkIndexMemo &) const { return true; }
    };

    TallowinKit::MemoryObjectDTO workPackage;
    QList<WorkPackageLinkDTO> links;
    LinkIndexMemo linkIndex;

    // The index when it was made from `links` as they are now, else null.
    const WorkPackageLinkIndex *indexOfLinks() const;

    bool operator==(const WorkPackageDetailDTO &) const = default;
    static std::optional<WorkPackageDetailDTO> fromJson(const QJsonValue &value);
};

// The outcome of archiving or restoring one object.
struct ArchiveItemResultDTO
{
    QString id;
    bool ok = false;
    std::optional<QString> reason; // why it was not changed ("fact_key_conflict", ...)
    std::optional<qint64> tasks;
    std::optional<qint64> boards;

    bool operator==(const ArchiveItemResultDTO &) const = default;
    static std::optional<ArchiveItemResultDTO> fromJson(const QJsonValue &value);
};

// The outcome of archiving or restoring several objects in one request.
struct ArchiveBulkResultDTO
{
    QList<ArchiveItemResultDTO> results;
    std::optional<qint64> changed;
    std::optional<qint64> deleted;
    qint64 total = 0; // how many objects the request named
    std::optional<qint64> tasks;
    std::optional<qint64> boards;

    bool operator==(const ArchiveBulkResultDTO &) const = default;
    static std::optional<ArchiveBulkResultDTO> fromJson(const QJsonValue &value);

    // The results whose `ok` is false, in order.
    QList<ArchiveItemResultDTO> failures() const;
};
