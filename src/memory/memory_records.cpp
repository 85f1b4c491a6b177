/*
 * Decodes memory objects and relationships from JSON, compares them and derives the texts shown
 * for them. Each fromJson reads its members through one reader and leaves the verdict to finish().
 * An object's name falls back in steps from its title to its content preview to its type label,
 * while a relationship's end has fallbacks of its own that tell a blank title from an absent one.
 */
#include "memory_records.h"

#include "foundation/text_trimming.h"
#include "memory/memory_text.h"

std::optional<MemoryObjectDTO> MemoryObjectDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    MemoryObjectDTO object;
    // The shared members go through the same reader, so finish() judges them together with the two
    // read below.
    MemoryObjectFields::read(json, object);
    object.kind = json.optional<QString>(QLatin1String("kind"));
    object.archivedAt = json.optional<QString>(QLatin1String("archived_at"));
    return json.finish(std::move(object));
}

bool operator==(const MemoryObjectDTO &a, const MemoryObjectDTO &b)
{
    // A member added to this record alone must be compared here too, or two objects differing only
    // in it count as equal.
    return MemoryObjectFields::equal(a, b) && canonicallyEqual(a.kind, b.kind)
        && canonicallyEqual(a.archivedAt, b.archivedAt);
}

const QMap<QString, QString> &MemoryObjectDTO::typeLabels()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QMap<QString, QString> labels {
        {QStringLiteral("architecture_decision"), QStringLiteral("Decision")},
        {QStringLiteral("implementation_plan"), QStringLiteral("Plan")},
        {QStringLiteral("semantic_summary"), QStringLiteral("Summary")},
        {QStringLiteral("research_note"), QStringLiteral("Research")},
        {QStringLiteral("debugging_trace"), QStringLiteral("Debug trace")},
        {QStringLiteral("code_investigation"), QStringLiteral("Code notes")},
        {QStringLiteral("note"), QStringLiteral("Note")},
    };
    return labels;
}

// Runs from "architecture_decision" to "semantic_summary"; a type added to typeLabels() joins by
// itself.
const QList<QString> &MemoryObjectDTO::knownTypes()
{
    // A QMap's keys come in ascending order.
    static const QList<QString> types = typeLabels().keys();
    return types;
}

QString MemoryObjectDTO::typeLabel(const QString &type)
{
    const auto found = typeLabels().constFind(type);
    if (found != typeLabels().cend())
        return *found;
    // Works on a copy because replace() changes the string in place. "connection_check" becomes
    // "connection check", with its case kept.
    return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

std::optional<QString> MemoryObjectDTO::contentPreview() const
{
    const std::optional<QString> body = stringMember(content, QStringLiteral("body"));
    if (!body)
        return std::nullopt;
    // Blank lines are skipped, so a body of "\n  \n  Ship it" previews as "Ship it"; a body with
    // nothing but blank lines falls through to none.
    for (const QString &line : MemoryText::linesAtLineFeeds(*body)) {
        const QString trimmed = trimSpacesKeepingLineBreaks(line);
        if (!trimmed.isEmpty())
            return MemoryText::truncatedWithEllipsis(trimmed, 80);
    }
    return std::nullopt;
}

QString MemoryObjectDTO::displayTitle() const
{
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (std::optional<QString> preview = contentPreview())
        return *preview;
    // The label is used rather than the wire type, so an empty "debugging_trace" object is named
    // "Untitled debug trace".
    if (!type.isEmpty())
        return QStringLiteral("Untitled ") + typeLabel(type).toLower();
    return QStringLiteral("Untitled item");
}

std::optional<QString> MemoryObjectDTO::source() const
{
    return stringMember(metadata, QStringLiteral("source"));
}

std::optional<RelationshipDTO> RelationshipDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    RelationshipDTO relationship;
    relationship.id = json.required<QString>(QLatin1String("id"));
    relationship.workspaceId = json.required<QString>(QLatin1String("workspace_id"));
    relationship.sourceObjectId = json.required<QString>(QLatin1String("source_object_id"));
    relationship.targetObjectId = json.required<QString>(QLatin1String("target_object_id"));
    relationship.type = json.required<QString>(QLatin1String("type"));
    relationship.createdAt = json.required<QString>(QLatin1String("created_at"));
    relationship.sourceTitle = json.optional<QString>(QLatin1String("source_title"));
    relationship.targetTitle = json.optional<QString>(QLatin1String("target_title"));
    relationship.metadataJson = json.optional<QString>(QLatin1String("metadata_json"));
    return json.finish(std::move(relationship));
}

QString RelationshipDTO::endTitle(const std::optional<QString> &title)
{
    if (!title)
        return deletedEnd;
    // simplified() also folds line breaks and runs of spaces inside the title, so "Old\n  plan"
    // reads "Old plan" and a title of spaces alone becomes empty.
    const QString shown = title->simplified();
    return shown.isEmpty() ? QStringLiteral("Untitled object") : shown;
}

bool operator==(const RelationshipDTO &a, const RelationshipDTO &b)
{
    // The metadata is compared as text, not as parsed JSON, so the same members with different
    // spacing make two relationships unequal.
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.workspaceId, b.workspaceId)
        && canonicallyEqual(a.sourceObjectId, b.sourceObjectId)
        && canonicallyEqual(a.targetObjectId, b.targetObjectId) && canonicallyEqual(a.type, b.type)
        && canonicallyEqual(a.createdAt, b.createdAt)
        && canonicallyEqual(a.sourceTitle, b.sourceTitle)
        && canonicallyEqual(a.targetTitle, b.targetTitle)
        && canonicallyEqual(a.metadataJson, b.metadataJson);
}
