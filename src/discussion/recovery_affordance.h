#pragma once

#include "tallowin_kit/wire_records.h"

#include <QStringList>

#include <optional>

// The one-click fixes a coordinator note offers when an agent's CLI cannot go on by itself
// (too old, stopped at its update prompt, out of plan).
struct RecoveryAffordance
{
    QString kind; // the note's "recovery", as sent
    QStringList targetAgentIds; // as written, in order

    bool operator==(const RecoveryAffordance &) const = default;

    // A "coordinator.note" whose payload names a "recovery" kind; the targets are the
    // comma-separated "target_agent_id" pieces trimmed of spaces and tabs, blanks dropped.
    static std::optional<RecoveryAffordance> fromEvent(const TallowinKit::CoordinationEvent &event);
};
