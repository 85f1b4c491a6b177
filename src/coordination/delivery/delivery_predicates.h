#pragma once

#include <QString>

#include <optional>

class ProviderRegistry;
struct DiscussionAgent;

// The ready-announcement test is the discussion transcript's `isReadyAnnouncement`
// (discussion/wake_notes.h).

// Where and on what model an agent runs: "<model> — local, in-app", "<model> — cloud
// (<provider>)", "<kind> CLI · <model>"; none when nothing is known.
std::optional<QString> agentRuntimeLabel(const DiscussionAgent &agent,
                                         const ProviderRegistry &providers);
