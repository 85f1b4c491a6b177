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

class QStackedWidget;
class TWErrorState;
class TWText;

// The blocks a cloud-backed page shows for its load state, one page each of its content stack.
struct LoadStatePages
{
    QStackedWidget *content;
    QWidget *loading;
    QWidget *loaded;
    QWidget *empty;
    QWidget *offline;
    QWidget *denied;
    TWErrorState *failed; // takes the server's message
    TWText *freshness; // the kept rows' freshness label, shown only for them
    TWPrivacySignalView *signal; // hidden when the state has none
};
// Shows the state's block, the freshness label of rows not live, and its privacy signal.
void showLoadState(const FeatureLoadState &state, const LoadStatePages &pages);
