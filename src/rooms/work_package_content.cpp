/*
 * Reads a work package's brief from loosely typed JSON, giving defaults or empty optionals for
 * members it cannot use instead of failing. fromObject hands an object's content to fromContent,
 * which fills the brief through the small helpers above it. displayTitle then chooses a title from
 * the brief and the caller's fallback.
 */
#include "rooms/work_package_content.h"

#include "tallowin_kit/wire_records.h"

namespace {

using TallowinKit::JSONValue;

std::optional<QString> textOf(const std::optional<JSONValue> &value)
{
    return value ? value->stringValue() : std::nullopt;
}

// A member trimmed of white space and line breaks; none when missing, mistyped or blank.
std::optional<QString> trimmedMember(const std::optional<JSONValue> &content, const QString &key)
{
    const std::optional<QString> text = TallowinKit::stringMember(content, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// The text elements of a list member, in order; none when it is no list.
std::optional<QStringList> textElements(const std::optional<JSONValue> &value)
{
    const auto array = value ? value->arrayValue() : std::nullopt;
    if (!array)
        return std::nullopt;
    QStringList texts;
    for (const JSONValue &element : *array) {
        // Elements that are not text are skipped: ["a", 3, "b"] gives a and b. A list without any
        // text gives an empty list, not none.
        if (const auto text = element.stringValue())
            texts.append(*text);
    }
    return texts;
}

std::optional<JSONValue> member(const std::optional<JSONValue> &content, const QString &key)
{
    // Passing absence through lets nested reads such as "repo" then "url" be chained without a
    // check in between.
    return content ? (*content)[key] : std::nullopt;
}

} // namespace

WorkPackageContent WorkPackageContent::fromContent(const std::optional<JSONValue> &content)
{
    WorkPackageContent brief;
    // Kept untrimmed, unlike the members below; displayTitle trims it when it needs a title.
    brief.objective
        = TallowinKit::stringMember(content, QStringLiteral("objective")).value_or(QString());
    brief.name = trimmedMember(content, QStringLiteral("name"));
    brief.subtitle = trimmedMember(content, QStringLiteral("subtitle"));
    brief.summary = trimmedMember(content, QStringLiteral("summary"));
    brief.band = trimmedMember(content, QStringLiteral("band"));
    brief.acceptanceCriteria = textElements(member(content, QStringLiteral("acceptance_criteria")))
                                   .value_or(QStringList());
    brief.phase = TallowinKit::stringMember(content, QStringLiteral("phase"));
    const std::optional<JSONValue> lifecycle = member(content, QStringLiteral("lifecycle"));
    if (lifecycle && lifecycle->isObject()) {
        const QStringList phases
            = textElements(member(lifecycle, QStringLiteral("phases"))).value_or(QStringList());
        // A lifecycle counts only with at least one text phase; a template name alone leaves it
        // unset.
        if (!phases.isEmpty()) {
            WPLifecycle read;
            read.phases = phases;
            // Without a text template, the name WPLifecycle starts with stays.
            read.templateName
                = textOf(member(lifecycle, QStringLiteral("template"))).value_or(read.templateName);
            brief.lifecycle = read;
        }
    }
    // A brief without a recognised status reads as active (a summary's default is Unknown).
    brief.status
        = wpStatusMatching(
              TallowinKit::stringMember(content, QStringLiteral("status")).value_or(QString()))
              .value_or(WPStatus::Active);
    brief.repoURL
        = TallowinKit::stringMember(member(content, QStringLiteral("repo")), QStringLiteral("url"));
    return brief;
}

WorkPackageContent WorkPackageContent::fromObject(const TallowinKit::MemoryObjectDTO &object)
{
    return fromContent(object.content);
}

QString WorkPackageContent::displayTitle(const std::optional<QString> &fallback) const
{
    // The first text that is not blank wins: name, objective, fallback, then "Untitled". A blank
    // name and objective with the fallback " Plan " give "Plan".
    if (name && !name->trimmed().isEmpty())
        return name->trimmed();
    const QString trimmed = objective.trimmed();
    // When objectiveTitle finds no title the whole trimmed objective is used, so the fallback is
    // never reached once the objective has text.
    if (!trimmed.isEmpty())
        return objectiveTitle(trimmed).value_or(trimmed);
    if (fallback && !fallback->trimmed().isEmpty())
        return fallback->trimmed();
    return QStringLiteral("Untitled");
}
