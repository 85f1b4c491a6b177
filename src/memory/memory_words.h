#pragma once

#include <QString>

#include <optional>

// The words every screen that lists what memory holds puts on a kind, a link and a source's
// state, so that no stored key (a wire type, a link's type, a status word) reaches a person.
// An object's title and who wrote it take names of the screens' own (`ObjectNaming`, in the
// kit); what needs none is here, where the memory area's own readings use it too. Pure.
namespace MemoryWords {

// The kind's word: "Decision", "Plan", …, "Fact", "Task", "Artifact", "Room", "Team", "Steps
// list", "Working style"; any other type its words with a capital ("Code ref"), "Note" for none.
QString kind(const QString &type, const std::optional<QString> &kind = std::nullopt);
// Whether the program itself keeps objects of this type (a kind of
// `MemoryKindGroup::isProgramKind`).
bool isProgramType(const QString &type);

// A link's type as the words a sentence puts between its ends: "holds" (a room its cards),
// "produced", "references", "derived from", "is linked to" for none.
QString linkVerb(const QString &relationType);
// The same as a label of its own: "Holds", "Produced", "References", "Derived from".
QString linkLabel(const QString &relationType);

// A source's state as the server reports it, in words: "Connected", "Idle", "Disconnected".
QString sourceStatus(const QString &status);

} // namespace MemoryWords
