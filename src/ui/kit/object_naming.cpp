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
    return type.isEmpty() ? QStringLiteral("Untitled item")
                          : QStringLiteral("Untitled ") + MemoryWords::kind(type).toLower();
}

QString source(const MemoryObjectDTO &object, const ObjectNames &names)
{
    const std::optional<QString> stored = object.source();
    if (!stored || stored->trimmed().isEmpty()) {
        // Nothing says who wrote it: what the program keeps is the program's.
        const std::optional<MemoryFactDTO> fact = MemoryFactDTO::ofObject(object);
        if (MemoryWords::isProgramType(object.type)
            || (fact && FactReading::isProgramKey(fact->key)))
            return QStringLiteral("Dizuri");
    }
    return source(stored, names);
}

QString source(const std::optional<QString> &source, const ObjectNames &names)
{
    if (!source || source->trimmed().isEmpty())
        return QStringLiteral("you");
    if (const std::optional<QString> agent = names.agentName(source->trimmed());
        agent && !agent->trimmed().isEmpty())
        return agent->simplified();
    return sourceDisplayName(*source);
}

} // namespace ObjectNaming
