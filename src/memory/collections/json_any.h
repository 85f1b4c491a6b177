#pragma once

#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

// A JSON value of any shape held as plain values, with its null and the key that names an
// object's members. Nothing in the program reads them yet; the memory records use JSONValue.

// The JSON null: every one equals every other and all hash alike.
struct JSONNull
{
    // A null; anything else fails with "Wrong type for JSONNull".
    static std::optional<JSONNull> decode(const QJsonValue &value, QString *failure = nullptr);
    QJsonValue encode() const { return QJsonValue(QJsonValue::Null); }
    bool operator==(const JSONNull &) const { return true; }
};
inline size_t qHash(const JSONNull &, size_t = 0)
{
    return 0;
}

// The name of an object member: text only, never an integer.
struct JSONCodingKey
{
    QString key;

    static std::optional<JSONCodingKey> fromString(QString text) { return JSONCodingKey {text}; }
    static std::optional<JSONCodingKey> fromInt(int) { return std::nullopt; }
    const QString &stringValue() const { return key; }
    std::optional<int> intValue() const { return std::nullopt; }
};

// One of seven kinds: boolean, 64-bit integer, real, text, null, array, object. Nested arrays
// and objects hold the raw kinds, not further JSONAny wrappers. Made only by decoding.
class JSONAny
{
public:
    struct Node;
    using Array = std::vector<Node>;
    using Object = std::map<QString, Node>;
    using Value = std::variant<bool, qint64, double, QString, JSONNull, Array, Object>;
    struct Node
    {
        Value value;
        bool operator==(const Node &) const = default;
    };

    // Booleans before numbers, integers before reals (a number past 64 bits is a real); every
    // well-formed value decodes. An undefined value fails with "Cannot decode JSONAny".
    static std::optional<JSONAny> decode(const QJsonValue &value, QString *failure = nullptr);
    QJsonValue encode() const;

    const Value &value() const { return m_node.value; }
    bool operator==(const JSONAny &) const = default;

private:
    explicit JSONAny(Node node)
        : m_node(std::move(node))
    { }
    Node m_node;
};
