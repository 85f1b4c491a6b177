#pragma once

#include <QByteArray>
#include <QJsonDocument>

namespace TallowinKit {

// How deep one event of a page may nest when the page has to be read without the events Qt's
// reader cannot take: far beyond any event written for people or programs.
inline constexpr int deepestPageEvent = 256;

// A reply body as Qt's JSON reader reads it. When it cannot for nesting (its limit is some 1,000
// levels, and a page of events holds each event a few levels down), the body is read again
// without the events of its `data.events` list that nest deeper than `deepestPageEvent`, so one
// hostile event costs itself and not the page. `error` tells of the reading that counts: the
// second when it reads the body, the first otherwise.
QJsonDocument readJsonBody(const QByteArray &body, QJsonParseError *error = nullptr);

// The body without the entries of its `data.events` list that nest deeper than `deepest` levels
// (the entry itself is one), byte for byte otherwise; empty when there is no such entry or the
// body's brackets and strings do not balance. Exposed for its fuzz target.
QByteArray withoutDeepPageEvents(const QByteArray &body, int deepest = deepestPageEvent);

} // namespace TallowinKit
