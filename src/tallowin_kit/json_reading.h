#pragma once

#include "json_value.h"
#include "page_lists.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace TallowinKit {

// Reads one JSON object strictly: a missing or null required member, or any member of the
// wrong JSON type, marks the whole read as failed. Optional members may be missing or null.
class StrictObject
{
public:
    explicit StrictObject(const QJsonValue &value)
        : m_object(value.toObject())
        , m_ok(value.isObject())
    { }

    bool ok() const { return m_ok; }
    // The record read, or nullopt when any member failed.
    template<typename T> std::optional<T> finish(T record) const
    {
        if (!m_ok)
            return std::nullopt;
        return record;
    }

    QString requiredString(const QString &key) { return required(optionalString(key), key); }
    std::optional<QString> optionalString(const QString &key)
    {
        return read<QString>(key, [](const QJsonValue &v) -> std::optional<QString> {
            return v.isString() ? std::optional(v.toString()) : std::nullopt;
        });
    }
    qint64 requiredInt(const QString &key) { return required(optionalInt(key), key); }
    std::optional<qint64> optionalInt(const QString &key) { return read<qint64>(key, &integerOf); }
    bool requiredBool(const QString &key) { return required(optionalBool(key), key); }
    std::optional<bool> optionalBool(const QString &key)
    {
        return read<bool>(key, [](const QJsonValue &v) -> std::optional<bool> {
            return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
        });
    }
    std::optional<QStringList> optionalStringArray(const QString &key)
    {
        return read<QStringList>(key, [](const QJsonValue &v) -> std::optional<QStringList> {
            if (!v.isArray())
                return std::nullopt;
            QStringList strings;
            for (const auto &element : v.toArray()) {
                if (!element.isString())
                    return std::nullopt;
                strings.append(element.toString());
            }
            return strings;
        });
    }
    // Any JSON; null reads as absent.
    std::optional<JSONValue> optionalAny(const QString &key)
    {
        const auto value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return JSONValue::fromJson(value);
    }
    template<typename T> std::optional<T> optionalRecord(const QString &key)
    {
        return read<T>(key, [](const QJsonValue &v) { return T::fromJson(v); });
    }
    // A list of records; one of a page's lists leaves out the records that do not read.
    template<typename T> QList<T> requiredList(const QString &key)
    {
        auto list = read<QList<T>>(key, [](const QJsonValue &v) {
            return decodeList<T>(v, ListElements::Records,
                                 [](const QJsonValue &element) { return T::fromJson(element); });
        });
        return required(std::move(list), key);
    }

    // A JSON number with no fractional part that fits 64 bits.
    static std::optional<qint64> integerOf(const QJsonValue &value)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number
            || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return std::nullopt;
        return value.toInteger();
    }

    // A JSON number with no fractional part that fits an int; the range is checked before any
    // conversion (converting a double past it is undefined).
    static std::optional<int> intOf(const QJsonValue &value)
    {
        const std::optional<qint64> number = integerOf(value);
        if (!number || *number < std::numeric_limits<int>::min()
            || *number > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*number);
    }

    // A JSON number of seconds (fractions allowed) that a date can stand on: finite and within
    // ten thousand years of its epoch either way, so converting it can never overflow.
    static std::optional<double> dateSecondsOf(const QJsonValue &value)
    {
        constexpr double maxSeconds = 10'000.0 * 366 * 24 * 3600;
        if (!value.isDouble())
            return std::nullopt;
        const double seconds = value.toDouble();
        if (!std::isfinite(seconds) || std::abs(seconds) > maxSeconds)
            return std::nullopt;
        return seconds;
    }

private:
    template<typename T, typename Convert>
    std::optional<T> read(const QString &key, Convert convert)
    {
        const auto value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        auto converted = convert(value);
        if (!converted)
            m_ok = false;
        return converted;
    }

    template<typename T> T required(std::optional<T> value, const QString &)
    {
        if (!value) {
            m_ok = false;
            return T {};
        }
        return std::move(*value);
    }

    QJsonObject m_object;
    bool m_ok;
    RecordReading m_reading;
};

template<typename T>
concept JsonReadable = requires(const QJsonValue &v)
{
    {
        T::fromJson(v)
        } -> std::same_as<std::optional<T>>;
};

// How the API client turns an envelope's "data" into the type a caller asked for.
template<typename T> struct JsonDecoding;

template<JsonReadable T> struct JsonDecoding<T>
{
    static std::optional<T> decode(const QJsonValue &value) { return T::fromJson(value); }
};

template<typename T> struct JsonDecoding<QList<T>>
{
    static std::optional<QList<T>> decode(const QJsonValue &value)
    {
        constexpr auto elements = JsonReadable<T> ? ListElements::Records : ListElements::Values;
        return decodeList<T>(value, elements, &JsonDecoding<T>::decode);
    }
};

template<> struct JsonDecoding<JSONValue>
{
    static std::optional<JSONValue> decode(const QJsonValue &value)
    {
        return JSONValue::fromJson(value);
    }
};

template<> struct JsonDecoding<QString>
{
    static std::optional<QString> decode(const QJsonValue &value)
    {
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    }
};

} // namespace TallowinKit
