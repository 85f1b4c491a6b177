#pragma once

#include "foundation/hook.h"
#include "ui/composer/ports/recipe_editor_sheet_opening.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TWText;

// The sheet in which one Steps list is written or changed: name, slash name (fixed for a list
// that exists), summary and the ordered steps. It edits a private copy; Save (also Return) is
// enabled only for a usable list and hands over the cleaned copy. It never closes itself: its
// caller does, in `onSave` and `onCancel` (Escape and the close button cancel).
class RecipeEditorSheet final : public QDialog
{
    Q_OBJECT
public:
    RecipeEditorSheet(const WorkflowRecipe &recipe, bool isNew,
                      std::function<void(const WorkflowRecipe &)> onSave,
                      std::function<void()> onCancel, QWidget *parent = nullptr);

    // The list as Save would hand it over: names and steps trimmed, steps without a title left
    // out.
    static WorkflowRecipe cleaned(const WorkflowRecipe &recipe);
    // The first rule the list fails, none when it can be saved.
    static std::optional<QString> validationMessage(const WorkflowRecipe &recipe);
    // Step `from` moved to `to` (positions from 0); nothing when either lies outside.
    static void move(QList<WorkflowRecipe::Phase> &phases, qsizetype from, qsizetype to);

    const WorkflowRecipe &recipe() const { return m_recipe; }

    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct StepRow
    {
        QWidget *row;
        TWText *number;
        QLineEdit *title;
        QLineEdit *detail;
        QAbstractButton *up;
        QAbstractButton *down;
        QAbstractButton *remove;
    };

    void nameEdited(const QString &text);
    void slugEdited(const QString &text);
    void addStep();
    StepRow makeRow();
    void refresh();
    void save();

    WorkflowRecipe m_recipe;
    const bool m_isNew;
    bool m_slugTouched = false;
    Required<void(const WorkflowRecipe &)> m_onSave;
    Required<void()> m_onCancel;
    TWText *m_title;
    QLineEdit *m_name;
    QLineEdit *m_slug = nullptr;
    QLineEdit *m_summary;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows;
    QList<StepRow> m_stepRows;
    TWText *m_message;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

// The program's editor: each opening shows a new sheet over the parent's window and closes it
// once the user saves or cancels.
class RecipeEditorSheets final : public RecipeEditorSheetOpening
{
public:
    void open(QWidget *parent, const WorkflowRecipe &recipe, bool isNew,
              std::function<void(const WorkflowRecipe &)> onSave,
              std::function<void()> onCancel) override;
};
