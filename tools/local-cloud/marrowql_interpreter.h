#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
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

// A workspace's objects as a query reads them: each in creation order (handed to `visit` until
// it returns false), and one by its id.
struct Objects
{
    std::function<void(const std::function<bool(const QJsonObject &object)> &visit)> each;
    std::function<std::optional<QJsonObject>(const QString &id)> find;
};

// `objects` and `relationships` as the stand-in stores them, in creation order.
std::variant<QJsonObject, Refusal> run(const QString &text, const Objects &objects,
                                       const QList<QJsonObject> &relationships);
std::variant<QJsonObject, Refusal> run(const QString &text, const QList<QJsonObject> &objects,
                                       const QList<QJsonObject> &relationships);

} // namespace MarrowQL
} // namespace LocalCloud
