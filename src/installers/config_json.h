#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// The JSON of the AI tools' configuration files, read and written by us rather than by
// QJsonDocument: numbers keep the text they were written with (ids and counters of any length
// survive a rewrite), and files are written in one fixed form (keys sorted, two-space indent,
// " : " between key and value, "/" as "\/").
namespace ConfigJSON {

class Value;
using Array = std::vector<Value>;
using Object = std::map<QString, Value>;

// A number as written in the file.
struct Number
{
    QString text;
};

class Value
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Value() = default;
    Value(bool value)
        : m_data(value)
    { }
    Value(QString text)
        : m_data(std::move(text))
    { }
    Value(Number number)
        : m_data(std::move(number))
    { }
    Value(Array array)
        : m_data(std::move(array))
    { }
    Value(Object object)
        : m_data(std::move(object))
    { }
    // Kept out of overload resolution so a literal or a plain number never turns into a
    // boolean: numbers come through `integer` or `Number`.
    Value(const char *) = delete;
    template<typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) Value(T)
    = delete;
    static Value integer(qint64 value) { return Number {QString::number(value)}; }

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const { return std::get<bool>(m_data); }
    const QString &numberText() const { return std::get<Number>(m_data).text; }
    const QString &text() const { return std::get<QString>(m_data); }
    const Array &array() const { return std::get<Array>(m_data); }
    Array &array() { return std::get<Array>(m_data); }
    const Object &object() const { return std::get<Object>(m_data); }
    Object &object() { return std::get<Object>(m_data); }

    // A number written without fraction or exponent that fits 64 bits.
    std::optional<qint64> integer() const;

    // Equality by value: objects by their members whatever their order, numbers by their
    // numeric value (1, 1.0 and 10e-1 are equal), whatever their length.
    friend bool operator==(const Value &, const Value &);

private:
    std::variant<std::monostate, bool, Number, QString, Array, Object> m_data;
};

// The member of an object under a key, or none.
const Value *member(const Object &object, const QString &key);

struct SyntaxError
{
    QString reason;
    qsizetype offset = 0;
    // "The data couldn't be read because it isn't valid JSON (<reason> at byte <offset>)."
    QString description() const;
    friend bool operator==(const SyntaxError &, const SyntaxError &) = default;
};

// Parses UTF-8 JSON text (RFC 8259; a leading byte-order mark is skipped). The top level must be
// an object or an array unless `anyTopLevel`.
std::variant<Value, SyntaxError> parse(const QByteArray &utf8, bool anyTopLevel = false);

// True when `utf8` parses with an object or an array at the top.
bool isValidDocument(const QByteArray &utf8);

// The fixed pretty form, keys sorted, without a final line feed.
QByteArray writePretty(const Value &value);
// One line, no white space, keys sorted.
QByteArray writeCompact(const Value &value);

} // namespace ConfigJSON
