#pragma once

#include "coordination/pipeline/recipe_slash_command.h"

#include <QCollator>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

// The composer's side of the "/<id>" commands: the partial token being typed, the picker's
// filter and order, the insertion and the ids made from names.

// The partial token of a slash command at the very end of the text being typed ("" right after
// the slash); none when the text does not end in one.
inline std::optional<QString> recipeSlashQuery(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0 || (slash > 0 && !text.at(slash - 1).isSpace()))
        return std::nullopt;
    const QString token = text.mid(slash + 1);
    if (!std::all_of(token.cbegin(), token.cend(), RecipeSlashCommand::isTokenCharacter))
        return std::nullopt;
    return token;
}

// Sorts by name with the locale's comparison ignoring case; names comparing equal keep their
// order.
inline void sortRecipesByName(QList<WorkflowRecipe> &recipes)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(recipes.begin(), recipes.end(),
                     [&](const WorkflowRecipe &a, const WorkflowRecipe &b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
}

// The lists whose id, or lower-cased name, contains the trimmed lower-cased query (all for an
// empty one), by name ignoring case, equal names in their given order.
inline QList<WorkflowRecipe> filterRecipes(const QString &query,
                                           const QList<WorkflowRecipe> &recipes)
{
    const QString needle = query.trimmed().toLower();
    QList<WorkflowRecipe> taken;
    for (const WorkflowRecipe &recipe : recipes)
        if (needle.isEmpty() || recipe.id.contains(needle)
            || recipe.name.toLower().contains(needle))
            taken.append(recipe);
    sortRecipesByName(taken);
    return taken;
}

// The composer's text once `recipe` is picked: "/<id> " replacing a trailing partial command,
// else appended.
inline QString insertRecipeCommand(const QString &text, const WorkflowRecipe &recipe)
{
    const QString insertion = QStringLiteral("/") + recipe.id + QStringLiteral(" ");
    if (recipeSlashQuery(text))
        return text.left(text.lastIndexOf(u'/')) + insertion;
    return text + insertion;
}

// A Steps id from free text: lower-cased letters and digits kept, each run of spaces, "-" and
// "_" one "-" (never leading), everything else dropped, no trailing "-".
inline QString recipeSlug(const QString &text)
{
    QString slug;
    bool pendingDash = false;
    for (const QChar c : text.toLower()) {
        if (c.isLetter() || c.isDigit()) {
            if (pendingDash && !slug.isEmpty())
                slug.append(u'-');
            pendingDash = false;
            slug.append(c);
        } else if (c == u' ' || c == u'-' || c == u'_') {
            pendingDash = true;
        }
    }
    return slug;
}
