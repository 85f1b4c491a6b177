#pragma once

#include "memory/feature_load_state.h"
#include "memory/memory_records.h"
#include "ui/kit/status_views.h"

#include <QString>

#include <optional>
#include <utility>

// The memory records' statuses as the kit shows them.

// The verification pill of an object: "Trusted", "May be outdated" or "Flagged" for the
// metadata's verification status "valid", "potentially_stale" or "flagged" (exactly); none for
// anything else.
std::optional<std::pair<QString, TWStatus>> trustLabel(const MemoryObjectDTO &object);

// The signal beside a cloud-backed page's title: the cloud workspace for live or empty results,
// the cached copy offline, the refresh error with its label for rows kept from this session,
// offline with nothing; none while loading or after a refusal or failure.
std::optional<PrivacySignal> privacySignal(const FeatureLoadState &state);
