#pragma once

#include "memory/json_value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The workspace query endpoint's answer as the MarrowQL console reads it, and the rows and texts
// its results view derives from it. Plain values; any JSON is memory's `JSONValue`.
using MarrowJSONValue = JSONValue;

// How the server ran a query: the four known members, every other key in `extra`.
struct MarrowQueryMetadata
{
    std::optional<bool> truncated;
    std::optional<qint64> limit;
    std::optional<qint64> depth;
    std::optional<QString> asOf; // as received
    QHash<QString, MarrowJSONValue> extra;

    // None when a known member has the wrong type or any value does not decode.
    static std::optional<MarrowQueryMetadata> fromJson(const QJsonValue &value);
    bool operator==(const MarrowQueryMetadata &) const = default;
};

struct MarrowObjectRow
{
    QString id; // the "id" text, else "row-<position>"
    std::optional<QString> type;
    std::optional<QString> title;
    MarrowJSONValue raw;
    bool operator==(const MarrowObjectRow &) const = default;
};

struct MarrowEdgeRow
{
    QString id; // the "id" text, else "edge-<position>"
    std::optional<QString> source;
    std::optional<QString> target;
    std::optional<QString> kind;
    MarrowJSONValue raw;
    bool operator==(const MarrowEdgeRow &) const = default;
};

struct MarrowQueryResult
{
    std::optional<QString> operation;
    QList<MarrowJSONValue> objects; // required
    std::optional<QList<MarrowJSONValue>> relationships;
    std::optional<QList<MarrowJSONValue>> provenance;
    std::optional<QList<MarrowJSONValue>> evidence;
    std::optional<QList<MarrowJSONValue>> revisions;
    std::optional<QList<MarrowJSONValue>> chain;
    std::optional<MarrowJSONValue> root;
    std::optional<MarrowQueryMetadata> metadata;

    // All or nothing: "objects" is required, a present member of the wrong shape fails it.
    static std::optional<MarrowQueryResult> fromJson(const QJsonValue &value);
    QList<MarrowObjectRow> objectRows() const;
    QList<MarrowEdgeRow> relationshipRows() const;
    QList<MarrowEdgeRow> chainRows() const;
    // The answer as sorted, indented JSON under no wrapper key: "operation" when present,
    // "objects", then the present lists among relationships, chain, evidence, revisions and
    // provenance; neither root nor metadata.
    QString rawResponseText() const;
    bool operator==(const MarrowQueryResult &) const = default;
};

// A one-line summary of a value: a text as it is, a whole number without a fraction, "{3}" for
// an object of three members, "[0]" for an empty array, "true", "null".
QString displayText(const MarrowJSONValue &value);
