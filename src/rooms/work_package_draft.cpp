/*
 * Trims what the create-room form holds and builds the draft from it, or none when the objective
 * is empty once trimmed.
 */
#include "rooms/work_package_draft.h"

#include "foundation/text_trimming.h"

namespace {

bool isBlank(QChar c)
{
    // The category covers the plain and the no-break space but no line break; the tab is a control
    // character, so it is named by itself.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

} // namespace

QString WorkPackageDraftRules::trimmedBlanks(const QString &text)
{
    return trimmedWhere(text, isBlank);
}

QString WorkPackageDraftRules::trimmedBlanksAndLineBreaks(const QString &text)
{
    return trimmedWhere(text, [](QChar c) { return isBlank(c) || isLineBreak(c); });
}

bool WorkPackageDraftRules::canSubmit(const QString &objective)
{
    return !trimmedBlanks(objective).isEmpty();
}

QString WorkPackageDraftRules::criteriaText(const QStringList &criteria)
{
    return criteria.join(u'\n');
}

std::optional<WorkPackageDraft> WorkPackageDraftRules::submitted(const WorkPackageDraft &fields,
                                                                 const QString &criteriaText)
{
    const QString objective = trimmedBlanksAndLineBreaks(fields.objective);
    if (objective.isEmpty())
        return std::nullopt;
    QStringList criteria;
    for (const QString &line : criteriaText.split(u'\n', Qt::SkipEmptyParts)) {
        // Skipping empty parts still lets lines of blanks through, and this drops them: " a ", "
        // " and "b" give "a" and "b".
        if (const QString criterion = trimmedBlanks(line); !criterion.isEmpty())
            criteria.append(criterion);
    }
    // Filled by position, and the first five members are all QString, so a swapped pair would
    // still compile.
    return WorkPackageDraft {trimmedBlanks(fields.name),
                             trimmedBlanks(fields.subtitle),
                             trimmedBlanks(fields.summary),
                             trimmedBlanks(fields.band),
                             objective,
                             criteria,
                             fields.tags};
}
