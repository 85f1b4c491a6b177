/*
 * Turns Steps lists and the scopes' arms into the title, JSON content and reverse index of
 * workspace objects, working from its arguments alone.
 */
#include "teams/steps/steps_publisher.h"

#include <QJsonArray>

namespace StepsPublisher {

QString title(const WorkflowRecipe &recipe)
{
    return recipe.name.isEmpty() ? recipe.id : recipe.name;
}

QJsonObject stepsContent(const WorkflowRecipe &recipe, QStringList activeScopes)
{
    QJsonArray steps;
    for (const WorkflowRecipe::Phase &phase : recipe.phases)
        steps.append(QJsonObject {{QStringLiteral("title"), phase.title},
                                  {QStringLiteral("detail"), phase.detail}});
    // A by-value copy, so the caller's order stays; one set of scopes gives one array however it
    // arrived.
    activeScopes.sort();
    return {
        {stepsIdKey, recipe.id},
        {QStringLiteral("name"), recipe.name},
        {QStringLiteral("summary"), recipe.summary},
        {QStringLiteral("steps"), steps},
        {QStringLiteral("active_scopes"), QJsonArray::fromStringList(activeScopes)},
    };
}

QMap<QString, QStringList> scopesByRecipe(const QHash<QString, QString> &activeByScope)
{
    QMap<QString, QStringList> scopes;
    for (auto it = activeByScope.cbegin(); it != activeByScope.cend(); ++it)
        scopes[it.value()].append(it.key());
    // QHash iterates in no fixed order; sorting makes {b: x, a: x} give x -> [a, b].
    for (QStringList &each : scopes)
        each.sort();
    return scopes;
}

} // namespace StepsPublisher
