#pragma once

#include "foundation/json_decoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QList>

#include <optional>

namespace Json {

// Where one list of a JSON body lies: the body with that list emptied, and each element's bytes
// (views into the body, in order).
struct ListSplit
{
    QByteArray rest;
    QList<QByteArrayView> elements;
};

// How deep a body read element by element may nest; Qt's reader stops at about 1,000 levels, so
// neither the whole body nor one element alone meets that limit below this.
inline constexpr int deepestSplitBody = 512;

// Finds the list under the member names `path` from the body's root object ({"data": {"links":
// [...]}} for {"data", "links"}). Checks only what it takes to find the elements: the library
// reads the rest and each element. None when the body is not plainly laid out: no such list, a
// name on the path given twice or written with an escape, a value on the path of another kind,
// an element that is no object, anything but commas and spaces between the elements, strings or
// brackets that do not balance, or nesting deeper than `deepest`.
std::optional<ListSplit> splitList(const QByteArray &body, const QList<QByteArrayView> &path,
                                   int deepest = deepestSplitBody);

// Reads a body as `Record` one element of the list at `path` at a time, so that the parsed tree
// of a long list is never held whole: the library reads the rest, `Record` decodes from it with
// the list empty, and each element is read and decoded alone into `listOf(record)`. For a record
// whose decoder reads that list only into that member, one element failing it whole. None when
// the body cannot be split or any part of it fails; reading the body whole then gives the answer,
// the same as it gives for a body this reads. `decodeElement` reads one element (a QJsonValue)
// into an optional `Element`, as `decode<Element>` does when none is given.
template<typename Record, typename Element, typename ListOf, typename DecodeElement>
std::optional<Record> decodeBodyByElements(const QByteArray &body,
                                           const QList<QByteArrayView> &path, ListOf listOf,
                                           DecodeElement decodeElement)
{
    const std::optional<ListSplit> split = splitList(body, path);
    if (!split)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument rest = QJsonDocument::fromJson(split->rest, &error);
    if (error.error != QJsonParseError::NoError || !rest.isObject())
        return std::nullopt;
    std::optional<Record> record = decode<Record>(rest.object());
    if (!record)
        return std::nullopt;
    QList<Element> &items = listOf(*record);
    // The rest holds the list empty; anything in it was read from somewhere else.
    if (!items.isEmpty())
        return std::nullopt;
    items.reserve(split->elements.size());
    for (const QByteArrayView element : split->elements) {
        const QJsonDocument one = QJsonDocument::fromJson(
            QByteArray::fromRawData(element.data(), element.size()), &error);
        if (error.error != QJsonParseError::NoError || !one.isObject())
            return std::nullopt;
        std::optional<Element> item = decodeElement(QJsonValue(one.object()));
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return record;
}

template<typename Record, typename Element, typename ListOf>
std::optional<Record> decodeBodyByElements(const QByteArray &body,
                                           const QList<QByteArrayView> &path, ListOf listOf)
{
    return decodeBodyByElements<Record, Element>(
        body, path, listOf, [](const QJsonValue &element) { return decode<Element>(element); });
}

} // namespace Json
