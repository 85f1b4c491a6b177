#pragma once

#include "tallowin_kit/json_value.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class ProviderRegistry;
struct DiscussionAgent;

// The ready-announcement test is the discussion transcript's `isReadyAnnouncement`
// (discussion/wake_notes.h).

// Where and on what model an agent runs: "<model> — local, in-app", "<model> — cloud
// (<provider>)", "<kind> CLI · <model>"; none when nothing is known.
std::optional<QString> agentRuntimeLabel(const DiscussionAgent &agent,
                                         const ProviderRegistry &providers);

// The compact JSON text of a tool result or of tool arguments; {"error":"encoding failed"} when
// a value has no JSON form (a non-finite number, a type JSON does not know).
QString jsonText(const QVariantMap &object);
inline const QString jsonEncodingFailedText = QStringLiteral("{\"error\":\"encoding failed\"}");

// A tool service's JSON answer succeeded: an object with "ok" true and no non-empty "error"
// string.
bool toolResultSucceeded(const QString &text);

// The integer a JSON value holds: a decimal string (optional sign, digits only), or a finite
// number truncated toward zero, within the signed 64-bit range; none otherwise.
std::optional<qint64> jsonIntValue(const std::optional<TallowinKit::JSONValue> &value);
