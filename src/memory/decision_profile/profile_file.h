#pragma once

#include "memory/decision_profile/decision_profile.h"

#include <QByteArray>

#include <optional>

// The profile file's shape: {"version":1,"readings":[axis, reading, ...]} with the timestamps in
// seconds since 2001-01-01 UTC, left out when absent.
namespace DecisionProfileFile {

QByteArray encode(const UserDecisionProfile &profile);
// Strict: a missing "version" or "readings", an odd array, an unknown axis or a value of the
// wrong type make the whole file unreadable. A later pair of the same axis wins.
std::optional<UserDecisionProfile> decode(const QByteArray &bytes);

} // namespace DecisionProfileFile
