/*
 * Walks a value and its schema together, depth first, and stops at the first misfit, which comes
 * back as a sentence for the agent. refusal starts the walk with an empty path, and check calls
 * itself for members and list entries, lengthening the path as it goes. At each level the order is
 * type, enum, members, required names, list entries. A keyword that check does not read is passed
 * over in silence, so knownKeywords has to be kept in step with it.
 */
#include "schema_check.h"

#include "tallowin_kit/text_rules.h"

#include <QJsonArray>

#include <cmath>

namespace SchemaCheck {

namespace {

// The largest whole number a JSON number holds exactly.
constexpr double largestWholeNumber = 9007199254740992.0;

// JSON has one kind of number, so "integer" is told by value: 3 and 3.0 pass, 3.5 does not. A type
// name not listed here lets the value through.
bool hasType(const QJsonValue &value, const QString &type)
{
    if (type == QLatin1String("string"))
        return value.isString();
    if (type == QLatin1String("object"))
        return value.isObject();
    if (type == QLatin1String("array"))
        return value.isArray();
    if (type == QLatin1String("boolean"))
        return value.isBool();
    if (type == QLatin1String("number"))
        return value.isDouble() && std::isfinite(value.toDouble());
    if (type == QLatin1String("integer")) {
        const double number = value.toDouble();
        return value.isDouble() && std::isfinite(number) && std::trunc(number) == number
            && std::abs(number) <= largestWholeNumber;
    }
    return true;
}

QString typeWords(const QString &type)
{
    if (type == QLatin1String("integer"))
        return QStringLiteral("a whole number");
    if (type == QLatin1String("number"))
        return QStringLiteral("a number");
    if (type == QLatin1String("boolean"))
        return QStringLiteral("true or false");
    if (type == QLatin1String("object"))
        return QStringLiteral("an object");
    if (type == QLatin1String("array"))
        return QStringLiteral("a list");
    return QStringLiteral("a string");
}

// The name goes back into the agent's context: one short plain line.
QString shown(const QString &path)
{
    return TallowinKit::TextRules::shownMessage(path, 100);
}

// At the top level the path is empty and "title" stands alone; below it, "result" and "criteria"
// give "result.criteria".
QString inside(const QString &path, const QString &member)
{
    return path.isEmpty() ? member : path + QLatin1Char('.') + member;
}

std::optional<QString> check(const QJsonObject &schema, const QJsonValue &value,
                             const QString &path, const QString &tool)
{
    const QString type = schema.value(QLatin1String("type")).toString();
    if (!type.isEmpty() && !hasType(value, type))
        return QStringLiteral("\"%1\" must be %2.").arg(shown(path), typeWords(type));
    // Without an "enum" the looked-up value is no array and the test is skipped. Choices are
    // compared as JSON values, so the string "1" does not match the number 1.
    if (const QJsonValue allowed = schema.value(QLatin1String("enum"));
        allowed.isArray() && !allowed.toArray().contains(value)) {
        QStringList words;
        for (const QJsonValue choice : allowed.toArray())
            words.append(choice.toVariant().toString());
        return QStringLiteral("\"%1\" must be one of %2.")
            .arg(shown(path), shown(words.join(QStringLiteral(", "))));
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
        // A missing "additionalProperties" is undefined, which does not equal false: the object is
        // then open, and members it does not list go by unchecked.
        const bool closed = schema.value(QLatin1String("additionalProperties")) == false;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString member = inside(path, it.key());
            const QJsonValue property = properties.value(it.key());
            if (!property.isObject()) {
                if (!closed)
                    continue;
                if (path.isEmpty())
                    return QStringLiteral("\"%1\" is not an argument of %2.")
                        .arg(shown(member), tool);
                return QStringLiteral("\"%1\" is not a member of \"%2\".")
                    .arg(shown(member), shown(path));
            }
            if (std::optional<QString> wrong = check(property.toObject(), *it, member, tool))
                return wrong;
        }
        // Required names come after the members, so "titel" sent in place of "title" is reported
        // as no argument of the tool and not as a missing title. Presence is all that counts here;
        // a null is left to the member's own "type" above.
        for (const QJsonValue required : schema.value(QLatin1String("required")).toArray()) {
            if (!object.contains(required.toString()))
                return QStringLiteral("\"%1\" is required.")
                    .arg(shown(inside(path, required.toString())));
        }
    }
    if (value.isArray()) {
        const QJsonValue items = schema.value(QLatin1String("items"));
        if (items.isObject()) {
            const QJsonArray entries = value.toArray();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                // Entries are counted from 0, so the second id of "after" is named "after[1]".
                if (std::optional<QString> wrong
                    = check(items.toObject(), entries.at(i),
                            QStringLiteral("%1[%2]").arg(path).arg(i), tool))
                    return wrong;
            }
        }
    }
    return std::nullopt;
}

} // namespace

const QStringList &knownKeywords()
{
    static const QStringList keywords {
        QStringLiteral("type"),       QStringLiteral("properties"),
        QStringLiteral("required"),   QStringLiteral("additionalProperties"),
        QStringLiteral("items"),      QStringLiteral("enum"),
        QStringLiteral("description")};
    return keywords;
}

std::optional<QString> refusal(const QJsonObject &schema, const QJsonValue &value,
                               const QString &tool)
{
    return check(schema, value, QString(), tool);
}

} // namespace SchemaCheck
