#pragma once

#include "coordination/board/coordination_records.h"
#include "memory/memory_records.h"
#include "rooms/journal/journal_records.h"
#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The steps of JournalSummary::build, each a pure function of its own.
namespace JournalBuilder {

// Object id -> the subject of the first event whose payload attaches it ("attachments").
QHash<QString, QString> attachmentRoomIndex(const QList<TallowinKit::CoordinationEvent> &events);
// Object id -> the canonical ids credited by the first event with authors that attaches it:
// its source and the agents it mentions ("all" left out); none for what a person's message
// attached first, which is the person's.
QHash<QString, QStringList>
attachmentCastIndex(const QList<TallowinKit::CoordinationEvent> &events);
// The objects a person's message attached before any other event did.
QSet<QString> personsAttachments(const QList<TallowinKit::CoordinationEvent> &events);
// The output an object makes; none without a readable creation time or a non-blank title.
std::optional<JournalDeliverable> deliverable(const MemoryObjectDTO &object,
                                              const QHash<QString, QString> &roomByObject,
                                              const QHash<QString, QStringList> &castByObject,
                                              const QSet<QString> &personsAttachments);
// The defects of type "defect" filed at or after `since` (every one without a bound).
JournalQuality quality(const QList<MemoryObjectDTO> &defects,
                       const std::optional<QDateTime> &since);
// The completed cards last updated at or after `since`.
JournalCardsDone cardsDone(const QList<CoordinationTask> &tasks,
                           const std::optional<QDateTime> &since);
// The subject of the newest waiting question (by seq); none when it has none.
std::optional<QString> waitingQuestionRoom(const QList<TallowinKit::CoordinationEvent> &events,
                                           const std::optional<QSet<QString>> &rosterAgentIDs);

} // namespace JournalBuilder
