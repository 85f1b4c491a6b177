#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace RecipeSlashCommand {

// a-z, 0-9 and "-": any other character ends a command's token.
inline bool isTokenCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-';
}

} // namespace RecipeSlashCommand

// The first Steps list the text invokes with "/<id>": the slash begins the text or follows white
// space, and the token (a-z, 0-9, "-") equals the list's id exactly; of lists sharing an id the
// first wins.
inline std::optional<WorkflowRecipe> parseRecipeSlashCommand(const QString &text,
                                                             const QList<WorkflowRecipe> &recipes)
{
    if (!text.contains(u'/'))
        return std::nullopt;
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < recipes.size(); ++i) {
        if (!byId.contains(recipes.at(i).id))
            byId.insert(recipes.at(i).id, i);
    }
    for (qsizetype slash = text.indexOf(u'/'); slash >= 0; slash = text.indexOf(u'/', slash + 1)) {
        if (slash > 0 && !text.at(slash - 1).isSpace())
            continue;
        qsizetype end = slash + 1;
        while (end < text.size() && RecipeSlashCommand::isTokenCharacter(text.at(end)))
            ++end;
        const auto found = byId.constFind(text.mid(slash + 1, end - slash - 1));
        if (found != byId.constEnd())
            return recipes.at(*found);
    }
    return std::nullopt;
}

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
