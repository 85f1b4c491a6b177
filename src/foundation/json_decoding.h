#pragma once

#include "tallowin_kit/json_body_reading.h"
#include "tallowin_kit/page_lists.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QVariant>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// Strict decoding of wire records: keys match exactly, a required member must be present and
// not null, an optional one may be absent or null, a member of the wrong type fails the whole
// value, and one bad element fails a whole list, but for a page's lists of records, which leave
// it out (`TallowinKit::PageReading`; APIEnvelope opens one around its `data`). A record type T
// takes part by offering `static std::optional<T> fromJson(const QJsonValue &)`.
namespace Json {

template<typename T> struct Decoder;

template<typename T>
concept SelfDecoding = requires(const QJsonValue &value)
{
    {
        T::fromJson(value)
        } -> std::same_as<std::optional<T>>;
};

template<SelfDecoding T> struct Decoder<T>
{
    static std::optional<T> decode(const QJsonValue &value) { return T::fromJson(value); }
};

template<> struct Decoder<QString>
{
    static std::optional<QString> decode(const QJsonValue &value)
    {
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
};

template<> struct Decoder<bool>
{
    static std::optional<bool> decode(const QJsonValue &value)
    {
        if (!value.isBool())
            return std::nullopt;
        return value.toBool();
    }
};

template<> struct Decoder<double>
{
    static std::optional<double> decode(const QJsonValue &value)
    {
        if (!value.isDouble())
            return std::nullopt;
        return value.toDouble();
    }
};

template<> struct Decoder<qint64>
{
    static std::optional<qint64> decode(const QJsonValue &value)
    {
        if (!value.isDouble())
            return std::nullopt;
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
            return variant.toLongLong();
        const double number = value.toDouble();
        if (std::trunc(number) != number || std::abs(number) > 9.0e15)
            return std::nullopt;
        return qint64(number);
    }
};

template<> struct Decoder<int>
{
    static std::optional<int> decode(const QJsonValue &value)
    {
        const auto wide = Decoder<qint64>::decode(value);
        if (!wide || *wide < std::numeric_limits<int>::min()
            || *wide > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*wide);
    }
};

// Any JSON value that is present and not null.
template<> struct Decoder<QJsonValue>
{
    static std::optional<QJsonValue> decode(const QJsonValue &value)
    {
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    }
};

template<> struct Decoder<QJsonObject>
{
    static std::optional<QJsonObject> decode(const QJsonValue &value)
    {
        if (!value.isObject())
            return std::nullopt;
        return value.toObject();
    }
};

template<typename T> struct Decoder<QList<T>>
{
    static std::optional<QList<T>> decode(const QJsonValue &value)
    {
        constexpr auto elements = SelfDecoding<T> || std::same_as<T, QJsonObject>
            ? TallowinKit::ListElements::Records
            : TallowinKit::ListElements::Values;
        return TallowinKit::decodeList<T>(value, elements, &Decoder<T>::decode);
    }
};

// A list whose elements decode each on its own: the ones that do not decode are left out and
// counted, the rest kept (the array itself is still required). For lists where one bad record
// must not hide the good ones.
template<typename T> struct EachDecoded
{
    QList<T> items;
    int skipped = 0;

    static std::optional<EachDecoded> fromJson(const QJsonValue &value)
    {
        if (!value.isArray())
            return std::nullopt;
        EachDecoded list;
        for (const QJsonValue &element : value.toArray()) {
            if (auto item = Decoder<T>::decode(element))
                list.items.append(std::move(*item));
            else
                ++list.skipped;
        }
        return list;
    }
};

template<typename T> std::optional<T> decode(const QJsonValue &value)
{
    return Decoder<T>::decode(value);
}

// The whole body as T; an empty or non-JSON body never decodes.
template<typename T> std::optional<T> decodeBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = TallowinKit::readJsonBody(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    const QJsonValue root
        = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return decode<T>(root);
}

// Reads the members of one JSON object; any failure marks the whole record as undecodable.
class ObjectReader
{
public:
    explicit ObjectReader(const QJsonValue &value)
        : m_object(value.toObject())
        , m_ok(value.isObject())
    { }

    template<typename T> T required(QLatin1String key)
    {
        const QJsonValue member = m_object.value(key);
        if (member.isUndefined() || member.isNull()) {
            m_ok = false;
            return T {};
        }
        auto decoded = Json::decode<T>(member);
        if (!decoded) {
            m_ok = false;
            return T {};
        }
        return std::move(*decoded);
    }

    template<typename T> std::optional<T> optional(QLatin1String key)
    {
        const QJsonValue member = m_object.value(key);
        if (member.isUndefined() || member.isNull())
            return std::nullopt;
        auto decoded = Json::decode<T>(member);
        if (!decoded)
            m_ok = false;
        return decoded;
    }

    const QJsonObject &object() const { return m_object; }
    bool ok() const { return m_ok; }

    template<typename T> std::optional<T> finish(T value) const
    {
        if (!m_ok)
            return std::nullopt;
        return std::optional<T>(std::move(value));
    }

private:
    QJsonObject m_object;
    bool m_ok;
    TallowinKit::RecordReading m_reading;
};

// A reply whose payload the caller ignores: any JSON object.
struct EmptyRecord
{
    static std::optional<EmptyRecord> fromJson(const QJsonValue &value)
    {
        if (!value.isObject())
            return std::nullopt;
        return EmptyRecord {};
    }
    bool operator==(const EmptyRecord &) const = default;
};

} // namespace Json
