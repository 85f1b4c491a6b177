/*
 * Builds the English wording of collection rows from records, enumerators, counts and timestamps.
 * The functions build on one another: memberSubtitle joins sourceLabel and timeText, and
 * sharesText extends objectCountText. The current time is a parameter, so the caller decides which
 * moment ages are measured from.
 */
#include "collection_texts.h"

#include "agents/adapters/agent_client_texts.h"
#include "memory/memory_records.h"
#include "memory/memory_words.h"

namespace CollectionTexts {

QString objectCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 object") : QStringLiteral("%1 objects").arg(count);
}

QString sharesText(qint64 count)
{
    return QStringLiteral("Shares ") + objectCountText(count);
}

QString activityPhrase(const CollectionActivityDTO &activity)
{
    // Built ahead of the switch, though just Added and Removed use it. Only a missing title is
    // replaced; one that is present is quoted unchanged.
    const QString quoted
        = u'\u201C' + activity.objectTitle.value_or(QStringLiteral("an object")) + u'\u201D';
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Kind is added. Until it gets a case, the new kind reads as an update.
    switch (activity.kind) {
    case CollectionActivityDTO::Kind::Added:
        return QStringLiteral("Added ") + quoted;
    case CollectionActivityDTO::Kind::Removed:
        return QStringLiteral("Removed ") + quoted;
    case CollectionActivityDTO::Kind::Renamed:
        return QStringLiteral("Renamed this collection");
    case CollectionActivityDTO::Kind::Created:
        return QStringLiteral("Created this collection");
    case CollectionActivityDTO::Kind::Unknown:
        break;
    }
    return QStringLiteral("Updated this collection");
}

QString timeText(const QString &timestamp, const QDateTime &now)
{
    // Tested before parsing, so that "Never" does not depend on what the parser makes of empty
    // text.
    if (timestamp.isEmpty())
        return QStringLiteral("Never");
    const std::optional<QDateTime> date = AgentClientText::parseFlexibleDate(timestamp);
    return date ? AgentClientText::relativeAgeText(*date, now) : QStringLiteral("\u2014");
}

QString sourceLabel(CollectionMemberSource source)
{
    switch (source) {
    case CollectionMemberSource::Search:
        return QStringLiteral("Search");
    case CollectionMemberSource::Objects:
        return QStringLiteral("Objects");
    case CollectionMemberSource::Import:
        return QStringLiteral("an import");
    case CollectionMemberSource::Api:
        return QStringLiteral("the API");
    case CollectionMemberSource::Manual:
        return QStringLiteral("manually");
    case CollectionMemberSource::Unknown:
        break;
    }
    return QStringLiteral("another surface");
}

QString memberSubtitle(const CollectionMemberDTO &member, const QDateTime &now)
{
    return QStringLiteral("Added from ") + sourceLabel(member.addedVia) + QStringLiteral(" \u00B7 ")
        + timeText(member.addedAt, now);
}

QString typeLabel(const QString &type)
{
    // The lookup is skipped for an empty type, which yields a null string.
    return type.isEmpty() ? QString() : MemoryWords::kind(type);
}

QString noMatchMessage(const QString &query)
{
    // Joined with + and not with arg, so a query containing "%1" appears exactly as typed.
    return QStringLiteral("Nothing here matches \u201C") + query + QStringLiteral("\u201D.");
}

} // namespace CollectionTexts
