/*
 * Decodes an object's detail record and works out the rows, groups and names its page shows. The
 * object's decoder reads its revisions, provenance and verification as nested records through the
 * same reader. Display runs from the decoded record through provenanceRows, which builds each row
 * with fromEntry or fromRevision; fromEntry in turn uses sourceDisplayName and confidencePercent.
 * Related edges take a separate path through titleFor into groups. Nothing is kept between calls
 * except constant tables.
 */
#include "object_detail_records.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/coding_tools.h"
#include "foundation/agent_id.h"
#include "foundation/json_decoding.h"
#include "foundation/text_trimming.h"

#include <algorithm>
#include <cmath>

namespace {

// "Never" for no time, "—" for one that does not read, else how long ago.
QString writeTimeText(const QString &createdAt, const QDateTime &now)
{
    return AgentClientText::relativeAgeText(std::optional(createdAt), QStringLiteral("Never"), now);
}

const QString separator = QStringLiteral(" · ");

} // namespace

std::optional<RevisionDTO> RevisionDTO::fromJson(const QJsonValue &value)
{
    // One reader takes all the reads, and its finish comes last because it settles whether the
    // filled record or nothing is returned.
    Json::ObjectReader json(value);
    RevisionDTO revision;
    revision.id = json.required<QString>(QLatin1String("id"));
    revision.revisionNumber = json.required<qint64>(QLatin1String("revision_number"));
    revision.createdAt = json.required<QString>(QLatin1String("created_at"));
    revision.createdBy = json.required<QString>(QLatin1String("created_by"));
    return json.finish(std::move(revision));
}

bool operator==(const RevisionDTO &a, const RevisionDTO &b)
{
    return canonicallyEqual(a.id, b.id) && a.revisionNumber == b.revisionNumber
        && canonicallyEqual(a.createdAt, b.createdAt) && canonicallyEqual(a.createdBy, b.createdBy);
}

std::optional<ProvenanceDTO> ProvenanceDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    ProvenanceDTO provenance;
    provenance.source = json.optional<QString>(QLatin1String("source"));
    provenance.confidence = json.optional<double>(QLatin1String("confidence"));
    return json.finish(std::move(provenance));
}

bool operator==(const ProvenanceDTO &a, const ProvenanceDTO &b)
{
    // The optional confidences compare exactly: absent equals only absent, and 0.9 differs from
    // 0.91.
    return canonicallyEqual(a.source, b.source) && a.confidence == b.confidence;
}

std::optional<ProvenanceEntryDTO> ProvenanceEntryDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    ProvenanceEntryDTO entry;
    entry.revisionId = json.optional<QString>(QLatin1String("revision_id"));
    entry.source = json.optional<QString>(QLatin1String("source"));
    entry.confidence = json.optional<double>(QLatin1String("confidence"));
    entry.toolName = json.optional<QString>(QLatin1String("tool_name"));
    entry.via = json.optional<QString>(QLatin1String("via"));
    entry.createdBy = json.required<QString>(QLatin1String("created_by"));
    entry.createdAt = json.required<QString>(QLatin1String("created_at"));
    return json.finish(std::move(entry));
}

QString ProvenanceEntryDTO::id() const
{
    // Built from the entry's own fields alone, so the same entry gives the same row id each time
    // the rows are rebuilt.
    return revisionId.value_or(QString()) + createdAt + toolName.value_or(QString());
}

bool operator==(const ProvenanceEntryDTO &a, const ProvenanceEntryDTO &b)
{
    return canonicallyEqual(a.revisionId, b.revisionId) && canonicallyEqual(a.source, b.source)
        && a.confidence == b.confidence && canonicallyEqual(a.toolName, b.toolName)
        && canonicallyEqual(a.via, b.via) && canonicallyEqual(a.createdBy, b.createdBy)
        && canonicallyEqual(a.createdAt, b.createdAt);
}

std::optional<VerificationDTO> VerificationDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    VerificationDTO verification;
    verification.status = json.required<QString>(QLatin1String("status"));
    verification.reason = json.optional<QString>(QLatin1String("reason"));
    verification.at = json.optional<QString>(QLatin1String("at"));
    verification.by = json.optional<QString>(QLatin1String("by"));
    return json.finish(std::move(verification));
}

bool operator==(const VerificationDTO &a, const VerificationDTO &b)
{
    return canonicallyEqual(a.status, b.status) && canonicallyEqual(a.reason, b.reason)
        && canonicallyEqual(a.at, b.at) && canonicallyEqual(a.by, b.by);
}

ProvenanceDetailRow ProvenanceDetailRow::fromEntry(const ProvenanceEntryDTO &entry,
                                                   const QDateTime &now)
{
    const QString sourceName = sourceDisplayName(entry.source);
    ProvenanceDetailRow row;
    row.id = entry.id();
    // A tool name wins over the "native" mark, and an empty one counts as absent. For example,
    // "save_memory" from a source shown as "you" gives "save memory · you".
    if (entry.toolName && !entry.toolName->isEmpty()) {
        row.headline = QString(*entry.toolName).replace(QLatin1Char('_'), QLatin1Char(' '))
            + separator + sourceName;
        row.systemImage = QStringLiteral("wrench.and.screwdriver");
    } else if (entry.via == QStringLiteral("native")) {
        row.headline = QStringLiteral("Edited in app");
        row.systemImage = QStringLiteral("person.crop.circle");
    } else {
        row.headline = QStringLiteral("Saved by ") + sourceName;
        row.systemImage = QStringLiteral("tray.and.arrow.down");
    }
    QStringList parts {entry.createdBy, writeTimeText(entry.createdAt, now)};
    if (entry.confidence) {
        // A confidence that has no whole percentage is left out of the detail; 0.9 adds "90%
        // confidence".
        if (const std::optional<qint64> percent = confidencePercent(*entry.confidence))
            parts.append(QString::number(*percent) + QStringLiteral("% confidence"));
    }
    row.detail = parts.join(separator);
    return row;
}

ProvenanceDetailRow ProvenanceDetailRow::fromRevision(const RevisionDTO &revision,
                                                      const QDateTime &now)
{
    return {revision.id, QStringLiteral("Version ") + QString::number(revision.revisionNumber),
            revision.createdBy + separator + writeTimeText(revision.createdAt, now),
            QStringLiteral("clock.arrow.circlepath")};
}

std::optional<MemoryObjectDetailDTO> MemoryObjectDetailDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    MemoryObjectDetailDTO object;
    // The shared fields go through the same reader as the ones below, so one finish covers them
    // all.
    MemoryObjectFields::read(json, object);
    object.revisions = json.required<QList<RevisionDTO>>(QLatin1String("revisions"));
    object.provenance = json.required<ProvenanceDTO>(QLatin1String("provenance"));
    object.kind = json.optional<QString>(QLatin1String("kind"));
    object.provenanceHistory
        = json.optional<QList<ProvenanceEntryDTO>>(QLatin1String("provenance_history"));
    object.contributingTools = json.optional<QStringList>(QLatin1String("contributing_tools"));
    object.verification = json.optional<VerificationDTO>(QLatin1String("verification"));
    return json.finish(std::move(object));
}

bool operator==(const MemoryObjectDetailDTO &a, const MemoryObjectDetailDTO &b)
{
    // The lists are compared string by string with canonicallyEqual, as the other texts here are,
    // which the list's own == would not do. An absent list differs from an empty one, and since
    // presence is compared first, !x alone means that both are absent.
    const auto sameTools
        = [](const std::optional<QStringList> &x, const std::optional<QStringList> &y) {
              return x.has_value() == y.has_value()
                  && (!x
                      || std::equal(x->cbegin(), x->cend(), y->cbegin(), y->cend(),
                                    [](const QString &p, const QString &q) {
                                        return canonicallyEqual(p, q);
                                    }));
          };
    return MemoryObjectFields::equal(a, b) && a.revisions == b.revisions
        && a.provenance == b.provenance && canonicallyEqual(a.kind, b.kind)
        && a.provenanceHistory == b.provenanceHistory
        && sameTools(a.contributingTools, b.contributingTools) && a.verification == b.verification;
}

QList<ProvenanceDetailRow> MemoryObjectDetailDTO::provenanceRows(const QDateTime &now) const
{
    QList<ProvenanceDetailRow> rows;
    // An empty history counts like an absent one, so the revisions still give rows.
    if (provenanceHistory && !provenanceHistory->isEmpty()) {
        for (const ProvenanceEntryDTO &entry : *provenanceHistory)
            rows.append(ProvenanceDetailRow::fromEntry(entry, now));
        return rows;
    }
    // The method is const and the record keeps its order, so a copy is sorted. Numbers 1, 3, 2
    // come out as 3, 2, 1.
    QList<RevisionDTO> newestFirst = revisions;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const RevisionDTO &a, const RevisionDTO &b) {
                         return a.revisionNumber > b.revisionNumber;
                     });
    for (const RevisionDTO &revision : std::as_const(newestFirst))
        rows.append(ProvenanceDetailRow::fromRevision(revision, now));
    return rows;
}

QString ContextGroup::titleFor(const QString &relationType)
{
    struct Group
    {
        const char *title;
        QList<const char *> words;
    };
    // The order of the rows decides, not the position in the type: "decision_research" goes to
    // Related Research because that row is tried first. Stems catch several forms, as "summar"
    // does "summary" and "summarizes".
    static const QList<Group> table {
        {"Related Research", {"research", "investigat", "summar"}},
        {"Related Decisions", {"decision", "decide", "plan"}},
        {"Related Conversations", {"conversation", "message", "discuss", "thread"}},
    };
    const QString type = relationType.toLower();
    for (const Group &group : table) {
        for (const char *word : group.words) {
            if (type.contains(QLatin1String(word)))
                return QLatin1String(group.title);
        }
    }
    return QStringLiteral("Related Artifacts");
}

QList<ContextGroup> ContextGroup::groups(const QList<RelatedEdge> &edges)
{
    // Seeding the groups fixes their order whatever edge comes first. The titles have to match
    // those of titleFor letter for letter, since an edge whose title matches no group here would
    // be left out without notice. A "cites" edge followed by a "decided_in" one gives Related
    // Decisions, then Related Artifacts.
    QList<ContextGroup> groups {{QStringLiteral("Related Research"), {}},
                                {QStringLiteral("Related Decisions"), {}},
                                {QStringLiteral("Related Conversations"), {}},
                                {QStringLiteral("Related Artifacts"), {}}};
    for (const RelatedEdge &edge : edges) {
        const QString title = titleFor(edge.relationType);
        for (ContextGroup &group : groups) {
            if (group.title == title)
                group.edges.append(edge);
        }
    }
    groups.removeIf([](const ContextGroup &group) { return group.edges.isEmpty(); });
    return groups;
}

QString sourceDisplayName(const std::optional<QString> &source)
{
    // The key serves for matching alone; the source itself stays as given for the last return.
    const QString key = trimSpacesKeepingLineBreaks(source.value_or(QString())).toLower();
    struct Name
    {
        QList<const char *> sources;
        const char *name;
    };
    // An absent source has an empty key and leaves here, which is what lets the end of the
    // function read *source.
    if (key.isEmpty() || key == QLatin1String("unknown"))
        return QStringLiteral("an unknown source");
    // A coding tool writes under its kind, an alias or another kind that stands for it.
    const QString folded = canonicalAgentID(key);
    // The tools come before the fixed table, so a tool's name wins if both hold the word. The
    // folded id is compared with the tool's kind, the unfolded key with its other kinds.
    for (const CodingTool &tool : CodingTools::all()) {
        if (tool.kind == folded || tool.otherKinds.contains(key))
            return tool.providerName;
    }
    static const QList<Name> table {
        // The workspace's managed coordinator writes under its seat's word.
        {{"ondrel", "ondrel-managed"}, "Ondrel"},
        {{"manual", "native", "app", "user", "you"}, "you"},
    };
    // The words are compared whole, so "user" matches the second row but "user2" does not.
    for (const Name &row : table) {
        for (const char *word : row.sources) {
            if (key == QLatin1String(word))
                return QLatin1String(row.name);
        }
    }
    return *source;
}

std::optional<qint64> confidencePercent(double confidence)
{
    // Nothing is clamped to 0 to 100, so 1.5 gives 150. The range is tested while the value is
    // still a double, because converting one that does not fit is undefined. NaN would pass both
    // comparisons, so isfinite has to catch it. The lower bound itself, -2^63, fits and is let
    // through.
    const double percent = std::round(confidence * 100.0);
    // 2^63 is the first double past the range.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0
        || percent < -9223372036854775808.0)
        return std::nullopt;
    return qint64(percent);
}
