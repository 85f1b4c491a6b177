#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Turning a group of participants on or off at once.
enum class ParticipantBulkKind { wake, shutdown };

namespace ParticipantBulkAction {

// The outcome of waking `started` agents of which `failures` (display names) did not start;
// none when every one started.
std::optional<QString> resultText(int started, const QStringList &failures);

} // namespace ParticipantBulkAction
