/*
 * Turns an agent kind into a readable name and a timestamp into an age. The text overload of
 * relativeAgeText() parses through parseFlexibleDate() and passes the date on to the other
 * overload, which picks a band by elapsed seconds and lets agoText() word the counted ones.
 */
#include "agents/adapters/agent_client_texts.h"

#include "agents/adapters/coding_tools.h"
#include "agents/providers/provider_registry.h"
#include "foundation/locale_dates.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <QLocale>

QString clientDisplayName(const QString &kind)
{
    for (const CodingTool &tool : CodingTools::all()) {
        if (tool.kind == kind)
            return tool.displayName;
    }
    // Tools come first, so a kind that both lists hold gets the tool's name.
    if (const std::optional<ProviderDescriptor> provider = ProviderDescriptor::find(kind))
        return provider->displayName;
    return kind;
}

namespace AgentClientText {

std::optional<QDateTime> parseFlexibleDate(const QString &text)
{
    using namespace TallowinKit::ISO8601DateParser;
    if (std::optional<QDateTime> date = parseFractional(text))
        return date;
    return parsePlain(text);
}

QString agoText(qint64 number, const QString &unit)
{
    return QStringLiteral("%1 %2%3 ago")
        .arg(number)
        .arg(unit, number == 1 ? QString() : QStringLiteral("s"));
}

QString relativeAgeText(const QDateTime &date, const QDateTime &now)
{
    const double age = double(date.msecsTo(now)) / 1000.0;
    if (age < 60)
        return QStringLiteral("just now");
    // Casts drop the fraction: 119 seconds read as 1 minute and 3599 as 59 minutes.
    if (age < 3600)
        return agoText(qint64(age / 60), QStringLiteral("minute"));
    if (age < 86400)
        return agoText(qint64(age / 3600), QStringLiteral("hour"));
    // Counts elapsed hours, not calendar days: 24 up to 48 hours, so the day count below starts at
    // 2.
    if (age < 172800)
        return QStringLiteral("yesterday");
    if (age < 1209600)
        return agoText(qint64(age / 86400), QStringLiteral("day"));
    return LocaleDates::dayMonth(QLocale(), date.toLocalTime().date(), LocaleDates::Month::Short,
                                 now.toLocalTime().date().year());
}

QString relativeAgeText(const std::optional<QString> &timestamp, const QString &fallback,
                        const QDateTime &now)
{
    if (!timestamp || timestamp->isEmpty())
        return fallback;
    const std::optional<QDateTime> date = parseFlexibleDate(*timestamp);
    return date ? relativeAgeText(*date, now) : QStringLiteral("\u2014");
}

} // namespace AgentClientText
