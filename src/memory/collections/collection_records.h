#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The collections records of the workspace API, decoded strictly: a required key missing or of
// the wrong type fails the whole reply, an optional one missing or null reads as none, and the
// two enumerations read any other text as `Unknown`. Plain values compared field by field.

// How an object came into a collection; the raw text of each case is its lower-case name.
enum class CollectionMemberSource { Search, Objects, Import, Api, Manual, Unknown };
QString rawValue(CollectionMemberSource source);
CollectionMemberSource collectionMemberSource(const QString &raw);

struct CollectionPermissionsDTO
{
    bool canRename = false;
    bool canEditMembership = false;
    bool canDelete = false;

    static std::optional<CollectionPermissionsDTO> fromJson(const QJsonValue &value);
    bool operator==(const CollectionPermissionsDTO &) const = default;
};

// One collection as the list shows it.
struct CollectionSummaryDTO
{
    QString id;
    QString workspaceId;
    QString name;
    std::optional<QString> description;
    qint64 objectCount = 0;
    QString createdAt; // as sent
    QString updatedAt;

    static std::optional<CollectionSummaryDTO> fromJson(const QJsonValue &value);
    bool operator==(const CollectionSummaryDTO &) const = default;
};

// One collection with what the signed-in user may do with it.
struct CollectionDetailDTO
{
    QString id;
    QString workspaceId;
    QString name;
    std::optional<QString> description;
    qint64 objectCount = 0;
    QString createdAt;
    QString updatedAt;
    CollectionPermissionsDTO permissions;

    static std::optional<CollectionDetailDTO> fromJson(const QJsonValue &value);
    bool operator==(const CollectionDetailDTO &) const = default;
};

// One object in a collection.
struct CollectionMemberDTO
{
    QString objectId;
    QString title; // may be empty or blank
    QString type; // the object's wire type
    QString addedAt;
    CollectionMemberSource addedVia = CollectionMemberSource::Unknown;

    static std::optional<CollectionMemberDTO> fromJson(const QJsonValue &value);
    bool operator==(const CollectionMemberDTO &) const = default;

    // The trimmed title, else "Untitled " and the lower-cased type label, else "Untitled item".
    QString displayTitle() const;
};

// One entry of a collection's activity.
struct CollectionActivityDTO
{
    enum class Kind { Added, Removed, Renamed, Created, Unknown };

    QString id;
    Kind kind = Kind::Unknown;
    std::optional<QString> objectTitle;
    QString at;

    static std::optional<CollectionActivityDTO> fromJson(const QJsonValue &value);
    bool operator==(const CollectionActivityDTO &) const = default;
};
QString rawValue(CollectionActivityDTO::Kind kind);
CollectionActivityDTO::Kind collectionActivityKind(const QString &raw);

// Another collection sharing member objects with the one shown.
struct RelatedCollectionDTO
{
    QString id;
    QString name;
    qint64 sharedCount = 0;

    static std::optional<RelatedCollectionDTO> fromJson(const QJsonValue &value);
    bool operator==(const RelatedCollectionDTO &) const = default;
};

// The answer to removing objects from a collection.
struct CollectionRemoveResultDTO
{
    qint64 removed = 0;
    std::optional<QString> undoToken; // none when there is nothing to undo

    static std::optional<CollectionRemoveResultDTO> fromJson(const QJsonValue &value);
    bool operator==(const CollectionRemoveResultDTO &) const = default;
};

// The reply of an operation that returns nothing: any JSON value, null included.
struct EmptyResponse
{
    static std::optional<EmptyResponse> fromJson(const QJsonValue &) { return EmptyResponse {}; }
    bool operator==(const EmptyResponse &) const = default;
};

// The request bodies, each one JSON object.
struct CreateCollectionBody
{
    QString name;
    std::optional<QString> description; // left out of the object when none
    QJsonObject toJson() const;
};

struct RenameCollectionBody
{
    QString name;
    QJsonObject toJson() const;
};

// {"object_ids": [...], "added_via": the source's raw value}.
struct AddObjectsBody
{
    QStringList objectIds; // in the order given
    CollectionMemberSource addedVia = CollectionMemberSource::Unknown;
    QJsonObject toJson() const;
};

struct RemoveObjectsBody
{
    QStringList objectIds; // in the order given
    QJsonObject toJson() const;
};

struct UndoBody
{
    QString undoToken;
    QJsonObject toJson() const;
};
