#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// A call's arguments checked against its tool's own input schema, in the part of JSON Schema the
// tools' schemas use: "type" (string, integer, number, boolean, object, array), "properties",
// "required", "additionalProperties": false, "items" and "enum" ("description" only describes).
// Debian packages no JSON Schema validator over Qt's JSON without a stack of other libraries, so
// the runtime checks this subset itself, and a test holds every tool's schema to it.
namespace SchemaCheck {

// The keywords the check reads; a schema with another is beyond it.
const QStringList &knownKeywords();

// What is wrong with `value` by `schema`, naming the member by its path ("title", "after[1]",
// "result.criteria"); `tool` names the tool a member is not an argument of. None when it fits.
std::optional<QString> refusal(const QJsonObject &schema, const QJsonValue &value,
                               const QString &tool);

} // namespace SchemaCheck
