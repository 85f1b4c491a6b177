#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QWidget>

#include <functional>

// Opens the editor of one Steps list as a window-modal sheet over `parent`'s window; it ends by
// calling `onSave` with the edited list or `onCancel`. Until the Steps editor is built the
// default shows nothing and cancels at once.
class RecipeEditorSheetOpening
{
public:
    virtual ~RecipeEditorSheetOpening() = default;

    virtual void open(QWidget *parent, const WorkflowRecipe &recipe, bool isNew,
                      std::function<void(const WorkflowRecipe &)> onSave,
                      std::function<void()> onCancel)
    {
        Q_UNUSED(parent)
        Q_UNUSED(recipe)
        Q_UNUSED(isNew)
        Q_UNUSED(onSave)
        onCancel();
    }
};
