/*
 * Converts QJsonValue trees into plain variant trees and back, recursing once per nested value.
 * The public decode and encode wrap decodeNode and encodeNode, which work on raw nodes, so only
 * the root becomes a JSONAny. A failure at any depth ends the whole decode with nothing. The
 * failure text is written only if the caller passed a pointer for it.
 */
#include "json_any.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

namespace {

std::optional<JSONAny::Node> decodeNode(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return JSONAny::Node {value.toBool()};
    case QJsonValue::Double: {
        // QJsonValue reports integers and reals alike as Double, so the type of the converted
        // variant tells them apart: 7 is held as a qint64, 1.5 as a double.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong || number.typeId() == QMetaType::Int)
            return JSONAny::Node {qint64(number.toLongLong())};
        return JSONAny::Node {value.toDouble()};
    }
    case QJsonValue::String:
        return JSONAny::Node {value.toString()};
    case QJsonValue::Null:
        return JSONAny::Node {JSONNull {}};
    case QJsonValue::Array: {
        JSONAny::Array items;
        for (const QJsonValue &element : value.toArray()) {
            // One element that cannot be decoded rejects the whole array; skipping it would shift
            // the index of those after it.
            std::optional<JSONAny::Node> item = decodeNode(element);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
        return JSONAny::Node {std::move(items)};
    }
    case QJsonValue::Object: {
        JSONAny::Object members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            std::optional<JSONAny::Node> member = decodeNode(it.value());
            if (!member)
                return std::nullopt;
            members.insert_or_assign(it.key(), std::move(*member));
        }
        return JSONAny::Node {std::move(members)};
    }
    // Undefined is not a JSON value but Qt's mark for an absent one, such as the result of looking
    // up a missing key.
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

QJsonValue encodeNode(const JSONAny::Node &node)
{
    return std::visit(
        [](const auto &value) -> QJsonValue {
            using T = std::decay_t<decltype(value)>;
            // The visitor is instantiated for every alternative, and QJsonValue cannot be built
            // from a vector or map of nodes. The compile-time branches keep those two away from
            // the plain constructor call and recurse instead.
            if constexpr (std::is_same_v<T, JSONNull>) {
                return value.encode();
            } else if constexpr (std::is_same_v<T, JSONAny::Array>) {
                QJsonArray array;
                for (const JSONAny::Node &element : value)
                    array.append(encodeNode(element));
                return array;
            } else if constexpr (std::is_same_v<T, JSONAny::Object>) {
                QJsonObject object;
                for (const auto &[key, member] : value)
                    object.insert(key, encodeNode(member));
                return object;
            } else {
                // Each remaining type picks its own constructor, so a qint64 is passed as an
                // integer and not by way of a double.
                return QJsonValue(value);
            }
        },
        node.value);
}

} // namespace

std::optional<JSONNull> JSONNull::decode(const QJsonValue &value, QString *failure)
{
    // An undefined value is not null to Qt, so an absent key fails here as well.
    if (value.isNull())
        return JSONNull {};
    if (failure)
        *failure = QStringLiteral("Wrong type for JSONNull");
    return std::nullopt;
}

std::optional<JSONAny> JSONAny::decode(const QJsonValue &value, QString *failure)
{
    std::optional<Node> node = decodeNode(value);
    if (!node) {
        if (failure)
            *failure = QStringLiteral("Cannot decode JSONAny");
        return std::nullopt;
    }
    return JSONAny(std::move(*node));
}

QJsonValue JSONAny::encode() const
{
    return encodeNode(m_node);
}
