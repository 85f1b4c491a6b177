/*
 * Turns stored titles, fact keys and source words into text for people. Each function picks a
 * reading by type, key or source and hands the wording to the fact, relationship or word helpers.
 * For a writer, the program's own objects are settled first, then the person, the agent roster and
 * the general source names.
 */
#include "ui/kit/object_naming.h"

#include "memory/memory_home.h"
#include "memory/memory_words.h"
#include "memory/object_detail_records.h"

namespace ObjectNaming {

QString title(const MemoryObjectDTO &object, const ObjectNames &names)
{
    if (const std::optional<MemoryFactDTO> fact = MemoryFactDTO::ofObject(object))
        return FactReading::of(*fact, names).title;
    return object.displayTitle();
}

QString title(const QString &type, const QString &title, const ObjectNames &names)
{
    const QString trimmed = title.trimmed();
    if (type == QLatin1String("fact") && !trimmed.isEmpty())
        return FactReading::titleOfKey(trimmed, names);
    if (!trimmed.isEmpty())
        return trimmed;
    // Blank titles end here, those of facts included, since a fact without a key has nothing to
    // read.
    return type.isEmpty() ? QStringLiteral("Untitled item")
                          : QStringLiteral("Untitled ") + MemoryWords::kind(type).toLower();
}

QString endTitle(const std::optional<QString> &title, const ObjectNames &names)
{
    // With no type to go by, the form of the key alone marks a fact.
    if (title && FactReading::isProgramKey(title->trimmed()))
        return FactReading::titleOfKey(title->trimmed(), names);
    return RelationshipDTO::endTitle(title);
}

QString source(const MemoryObjectDTO &object, const ObjectNames &names)
{
    const std::optional<MemoryFactDTO> fact = MemoryFactDTO::ofObject(object);
    // A fact passes its key as the title, because that is what isProgramsOwn() tests.
    return source(object.source(), object.type, fact ? fact->key : object.title, names);
}

QString source(const std::optional<QString> &stored, const QString &type, const QString &title,
               const ObjectNames &names)
{
    // Must come before the plain lookup, which reads a blank source as "you".
    if (isProgramsOwn(stored, type, title))
        return programName;
    return source(stored, names);
}

bool isProgramsOwn(const std::optional<QString> &stored, const QString &type, const QString &title)
{
    // Nothing says who wrote it: what the program keeps is the program's.
    return (!stored || stored->trimmed().isEmpty())
        && (MemoryWords::isProgramType(type)
            || (type == QLatin1String("fact") && FactReading::isProgramKey(title.trimmed())));
}

QString source(const std::optional<QString> &source, const ObjectNames &names)
{
    if (!source || source->trimmed().isEmpty())
        return QStringLiteral("you");
    // The roster is asked before the general names, and a blank agent name falls through to them.
    // Line breaks and repeated spaces in a name become single spaces.
    if (const std::optional<QString> agent = names.agentName(source->trimmed());
        agent && !agent->trimmed().isEmpty())
        return agent->simplified();
    return sourceDisplayName(*source);
}

} // namespace ObjectNaming
