#pragma once

#include "foundation/json_decoding.h"
#include "memory/json_value.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Records of the workspace memory as the REST API sends them, decoded strictly: keys match
// exactly, a required member must be a present, non-null value of its type, an optional one may
// be missing or null, other members are ignored. Times stay the server's text. Texts compare by
// canonical equivalence. The shared client library's `TallowinKit::MemoryObjectDTO` is a twin
// kept apart (the board records read that one).

// The members the list record and the detail record of an object share, read and compared in
// one place: id, workspace_id, type, title, content, metadata, created_at and updated_at.
namespace MemoryObjectFields {

template<typename Record> void read(Json::ObjectReader &json, Record &object)
{
    object.id = json.required<QString>(QLatin1String("id"));
    object.workspaceId = json.required<QString>(QLatin1String("workspace_id"));
    object.type = json.required<QString>(QLatin1String("type"));
    object.title = json.required<QString>(QLatin1String("title")); // may be empty
    // A null content or metadata is none, not the null value.
    object.content = json.optional<JSONValue>(QLatin1String("content"));
    object.metadata = json.optional<JSONValue>(QLatin1String("metadata"));
    object.createdAt = json.required<QString>(QLatin1String("created_at"));
    object.updatedAt = json.required<QString>(QLatin1String("updated_at"));
}

template<typename Record> bool equal(const Record &a, const Record &b)
{
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.workspaceId, b.workspaceId)
        && canonicallyEqual(a.type, b.type) && canonicallyEqual(a.title, b.title)
        && a.content == b.content && a.metadata == b.metadata
        && canonicallyEqual(a.createdAt, b.createdAt) && canonicallyEqual(a.updatedAt, b.updatedAt);
}

} // namespace MemoryObjectFields

// One memory object.
struct MemoryObjectDTO
{
    QString id;
    QString workspaceId;
    QString type; // the wire type, free text ("architecture_decision", "note", ...)
    QString title; // may be empty
    std::optional<JSONValue> content; // as a rule an object whose "body" is the text
    std::optional<JSONValue> metadata; // "source" and "verification" are read
    QString createdAt;
    QString updatedAt;
    std::optional<QString> kind; // the memory kind's raw value when the server sends one
    std::optional<QString> archivedAt;

    static std::optional<MemoryObjectDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const MemoryObjectDTO &a, const MemoryObjectDTO &b);

    // Wire type -> short label, for the seven types that have one ("Decision", "Plan", ...).
    static const QMap<QString, QString> &typeLabels();
    // The keys of typeLabels() in ascending order, the type choices the screens offer.
    static const QList<QString> &knownTypes();
    // The label of a wire type: its typeLabels() entry, else the type with "_" shown as spaces.
    static QString typeLabel(const QString &type);

    // The name shown everywhere for the object, never empty: the trimmed title, else the
    // content preview, else "Untitled " and the lower-cased type label, else "Untitled item".
    QString displayTitle() const;
    // The first non-blank line of the text "body", trimmed of spaces and tabs, at most 80
    // user-perceived characters (79 and "…" when longer); none without one.
    std::optional<QString> contentPreview() const;
    // The metadata's text "source", where its writer said the object came from.
    std::optional<QString> source() const;
};

// One directed relationship between two objects of a workspace.
struct RelationshipDTO
{
    QString id;
    QString workspaceId;
    QString sourceObjectId;
    QString targetObjectId;
    QString type; // free text, case kept
    QString createdAt;
    std::optional<QString> sourceTitle; // sent when titles are asked for
    std::optional<QString> targetTitle;
    std::optional<QString> metadataJson; // kept unparsed

    static std::optional<RelationshipDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const RelationshipDTO &a, const RelationshipDTO &b);

    // One end's title as a person reads it, when titles were asked for: the server's title,
    // "Untitled object" for a blank one, and `deletedEnd` when it sent none (it names every
    // object that still exists), never the end's id.
    static inline const QString deletedEnd = QStringLiteral("a deleted object");
    static QString endTitle(const std::optional<QString> &title);
};
