#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <variant>

namespace LocalCloud {

// What the stand-in answers one MarrowQL text with, over a workspace's live objects and
// relationships: MATCH (WHERE type, title CONTAINS, source; CONNECTED TO … VIA :kind
// [ASSERTED]; RETURN v LIMIT n), TRACE id VIA :kind DEPTH n and CONTEXT FOR id DEPTH n INCLUDE
// evidence|relationships [AS OF "…"]. Read-only; anything else is refused with a code.
namespace MarrowQL {

struct Refusal
{
    QString code; // "parse_error", "unterminated_string", "not_implemented", "invalid_query"
    QString message;
};

// `objects` and `relationships` as the stand-in stores them, in creation order.
std::variant<QJsonObject, Refusal> run(const QString &text, const QList<QJsonObject> &objects,
                                       const QList<QJsonObject> &relationships);

} // namespace MarrowQL
} // namespace LocalCloud
