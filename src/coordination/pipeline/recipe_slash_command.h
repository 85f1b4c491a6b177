#pragma once

#include "coordination/ports/workflow_steps.h"

#include <QHash>
#include <QList>
#include <QString>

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
