#pragma once

#include "ui/kit/fact_reading.h"

#include "memory/memory_records.h"

#include <QString>

#include <optional>

// How every screen that lists what memory holds names an object and who wrote it, so that no
// stored key (an object id, a fact's key, a source word) reaches a person: an object by its
// title (a fact by what it says), its writer by a name. The words for kinds, links and sources'
// states, which need no names, are `MemoryWords`. Pure.
namespace ObjectNaming {

// The object's title: a fact's sentence for a fact object, else its display title.
QString title(const MemoryObjectDTO &object, const ObjectNames &names);
// An object known only by its type and stored title (a collection's member, an archived
// object): a fact by what its key is about, any other by its title, else "Untitled <kind>".
QString title(const QString &type, const QString &title, const ObjectNames &names);

// An object known only by the title a relationship gives its end (its type unsent): a key the
// program keeps facts under reads as what it is about, any other title as it is, none as the end
// of a removed object (`RelationshipDTO::endTitle`).
QString endTitle(const std::optional<QString> &title, const ObjectNames &names);

// Who wrote the object, as the person knows them: the roster's name for an agent's id, a tool's
// name ("Claude", "Codex"), "you" for the person, "Dizuri" for what the program keeps itself
// (its teams, Steps lists and working style, and the facts it writes) when no other source is
// stored, "an unknown source".
QString source(const MemoryObjectDTO &object, const ObjectNames &names);
// The same for an object known by its stored source, type and title (a fact's title is its key).
QString source(const std::optional<QString> &stored, const QString &type, const QString &title,
               const ObjectNames &names);
// Whether the program itself wrote it: nothing else is stored as its source, and it is one of
// the objects or facts the program keeps.
bool isProgramsOwn(const std::optional<QString> &stored, const QString &type, const QString &title);
// What the program is called where it is named as an object's writer.
inline const QString programName = QStringLiteral("Dizuri");
// A stored source word alone; none stored is the person.
QString source(const std::optional<QString> &source, const ObjectNames &names);

} // namespace ObjectNaming
