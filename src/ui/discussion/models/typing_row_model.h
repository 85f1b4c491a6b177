#pragma once

#include "agents/live_state/agent_activity.h"
#include "discussion/work_place_phrase.h"

#include <QString>

#include <optional>

// The texts of a working agent's typing bubble. Pure.
namespace TypingRowText {

// "Standing by" (unobserved), "waiting on a background task", "no update yet" (stale), else
// the horizon overrun, else none.
std::optional<QString> statusWord(const AgentActivityLine::Line &line);
// Step, elapsed time and status joined by " · ".
QString detailText(const AgentActivityLine::Line &line);
// "Ada is working", then " on — <task>", or "Ada is working in <room>" or "Ada is working
// elsewhere"; elapsed time and status follow when there is no step line (or it works
// elsewhere).
QString headlineText(const QString &displayName, const AgentActivityLine::Line &line,
                     const WorkPlace::Placement &placement,
                     const std::optional<WorkPlace::Phrase> &phrase);
// The headline, then the detail and the horizon help when the agent works here.
QString spokenStatus(const QString &displayName, const AgentActivityLine::Line &line,
                     const WorkPlace::Placement &placement,
                     const std::optional<WorkPlace::Phrase> &phrase);
// Empty for work elsewhere; else the line's help and horizon help joined by " · ".
QString helpText(const AgentActivityLine::Line &line, const WorkPlace::Placement &placement);

} // namespace TypingRowText
