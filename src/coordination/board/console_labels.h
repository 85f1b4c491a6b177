#pragma once

#include "coordination/board/coordination_records.h"
#include "discussion/discussion_agent.h"

#include <QList>
#include <QString>

#include <optional>

// The console's words for workspace events and for the board's lease sweep taking a card back.
// Pure.

// "Task returned to queue" for "task.reclaimed" (any letter case); outside the table the part
// after the last "." with "_" as spaces and its first letter upper-cased ("Long running").
QString eventTypeLabel(const QString &type);
// The payload's non-empty text under `key`; none when the payload is no object.
std::optional<QString> payloadString(const CoordinationEvent &event, const QString &key);
// The title between straight double quotes, or "A task".
QString quotedTaskTitle(const std::optional<QString> &title);
// The card a reclaim event is about: its payload's "task_id", else its subject.
std::optional<QString> reclaimTaskId(const CoordinationEvent &event);
// The notice text of a reclaim event, naming the card and its former holder; none for any
// other event.
std::optional<QString> reclaimMessage(const CoordinationEvent &event,
                                      const QList<CoordinationTask> &tasks,
                                      const QList<DiscussionAgent> &roster);
