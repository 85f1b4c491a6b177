#pragma once

#include <QByteArray>
#include <QJsonDocument>

namespace TallowinKit {

// How deep one item of a page may nest when the page has to be read without the items Qt's
// reader cannot take: far beyond any item written for people or programs.
inline constexpr int deepestPageItem = 256;

// A reply body as Qt's JSON reader reads it. When it cannot for nesting (its limit is some 1,000
// levels, and a page holds each item a few levels down), the body is read again without the
// items of its lists that nest deeper than `deepestPageItem`, so one hostile item costs itself and
// not the page. A page's lists are its `data` when that is a list (cards, objects, agents,
// discussions) and each list member of its `data` object (`data.events`, `data.personas`, ...).
// `error` tells of the reading that counts: the second when it reads the body, the first
// otherwise. The entries left out count as sent for the page this thread reads next
// (`PageReading::sent`), so an item too deep never reads as the end of a list.
QJsonDocument readJsonBody(const QByteArray &body, QJsonParseError *error = nullptr);

// The body without the entries of its page's lists that nest deeper than `deepest` levels (the
// entry itself is one), byte for byte otherwise; empty when there is no such entry or the body's
// brackets and strings do not balance; `dropped`, when given, counts the entries taken out.
// Exposed for its fuzz target.
QByteArray withoutDeepPageItems(const QByteArray &body, int deepest = deepestPageItem,
                                int *dropped = nullptr);

} // namespace TallowinKit
