#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

// The one JSON writer of the debug documents: every loopback reply value and every event frame
// goes through it, so all of them look alike. Compact, one line (newlines inside strings are
// escaped), dates already in their ISO 8601 text (`debugJSONDate`). Any thread.
class DebugJSONEncoder
{
public:
    // None for a value that has no JSON form (undefined).
    std::optional<QByteArray> encode(const QJsonValue &value) const;
};

// The process-wide encoder.
const DebugJSONEncoder &debugJSONEncoder();
