#pragma once

#include "foundation/hook.h"
#include "teams/steps/workflow_recipe.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

// The capsule shown while a Steps list is armed for the conversation: its name, which opens a
// popover of its steps, and a control that stops following it.
class RecipeRunPill final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 300;

    RecipeRunPill(WorkflowRecipe recipe, Required<void()> onDismiss, QWidget *parent = nullptr);
    ~RecipeRunPill() override;

    bool showsPhases() const { return m_popover != nullptr; }
    void togglePhases();
    QWidget *popover() const { return m_popover; }
    QPushButton *nameButton() const { return m_name; }
    QPushButton *dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshName();

    WorkflowRecipe m_recipe;
    Required<void()> m_onDismiss;
    QPushButton *m_name;
    QPushButton *m_dismiss;
    QPointer<QWidget> m_popover;
};

// The steps popover's content: title, summary, numbered phases and the footer.
QWidget *recipeStepsView(const WorkflowRecipe &recipe, QWidget *parent);
