#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QWidget>

#include <functional>

// Opens the editor of one Steps list as a window-modal sheet over `parent`'s window; it ends by
// calling `onSave` with the edited list or `onCancel`. This default shows nothing and cancels at
// once (for screens made without the program's windows).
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

    static RecipeEditorSheetOpening &none()
    {
        static RecipeEditorSheetOpening nothing;
        return nothing;
    }
};
