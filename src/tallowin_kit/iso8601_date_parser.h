#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace TallowinKit {

// Reads the server's ISO-8601 timestamps into UTC instants. Almost every server time has the
// fixed shape "yyyy-MM-ddTHH:mm:ss.SSSZ", which a hand-written reader takes without allocating;
// other shapes go to two strict RFC 3339 readers (with and without fractional seconds).
// Pure functions over the text, safe on any thread.
namespace ISO8601DateParser {

// The fixed shape, then RFC 3339 with a fraction, then RFC 3339 without; nullopt when none reads.
std::optional<QDateTime> parse(QStringView text);
std::optional<QDateTime> parse(const std::optional<QString> &text);

// Only "yyyy-MM-ddTHH:mm:ss.SSSZ" (24 ASCII characters, calendar-checked, no leap second).
std::optional<QDateTime> parseFastISO(QStringView text);

// The two fallbacks: full date "T" full time, a time zone of "Z" or a signed "+HH:MM" offset.
// The first requires one or more fraction digits (kept to the millisecond), the second forbids
// them.
std::optional<QDateTime> parseFractional(QStringView text);
std::optional<QDateTime> parsePlain(QStringView text);

// Milliseconds since 1970-01-01T00:00:00Z, the instant the readers above give.
std::optional<qint64> parseMSecsSinceEpoch(QStringView text);

} // namespace ISO8601DateParser

} // namespace TallowinKit
