#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class HelpLinks;
class QVBoxLayout;
class RecipeEditorSheetOpening;
class TWDialogCenter;
class TWDialogRequester;
class TWStatusPill;

// One list of the library: its symbol, name and slash name, step count and summary, and the
// "Default" pill of a built-in list the user never changed. A click opens it in the editor.
class RecipeLibraryRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RecipeLibraryRow(QWidget *parent = nullptr);

    // "1 step", "3 steps · <summary>".
    static QString infoLine(const WorkflowRecipe &recipe);

    void setRecipe(const WorkflowRecipe &recipe, bool showsDefault);
    const WorkflowRecipe &recipe() const { return m_recipe; }
    TWStatusPill *pill() const { return m_pill; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WorkflowRecipe m_recipe;
    TWStatusPill *m_pill;
};

// The pane in which the user manages this computer's Steps lists: every list the store offers,
// "New Steps" and a row click open the editor (a save stores a user list, over a built-in one of
// its id), and the trash of a user list removes it after a confirmation, a built-in one coming
// back as it shipped. It redraws whenever the store's lists change.
class RecipeLibraryView final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString summary = QStringLiteral(
        "Reusable step lists a board can follow \u2014 pick one from the board header or run it "
        "by name in chat.");

    RecipeLibraryView(WorkflowRecipeStore &store, TWDialogCenter &dialogs, HelpLinks &help,
                      RecipeEditorSheetOpening &editor, QWidget *parent = nullptr);

    // The list open in the editor, and the one whose removal awaits its answer.
    const std::optional<WorkflowRecipe> &editing() const { return m_editing; }
    const std::optional<WorkflowRecipe> &confirmDelete() const { return m_confirmDelete; }

private:
    struct Row
    {
        RecipeLibraryRow *button;
        QAbstractButton *remove;
        QWidget *line;
        QWidget *divider;
    };

    void refresh();
    Row makeRow();
    void edit(const WorkflowRecipe &recipe);
    void askToRemove(const WorkflowRecipe &recipe);

    WorkflowRecipeStore &m_store;
    RecipeEditorSheetOpening &m_editor;
    TWDialogRequester *m_dialog;
    QVBoxLayout *m_rows;
    QList<Row> m_shownRows;
    QList<WorkflowRecipe> m_shown;
    std::optional<WorkflowRecipe> m_editing;
    std::optional<WorkflowRecipe> m_confirmDelete;
};
