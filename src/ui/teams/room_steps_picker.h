#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>

#include <optional>

class DashboardRouter;
class QVBoxLayout;
class RecipeEditorSheetOpening;

namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// One row of the picker's popover: a title, an optional subtitle and the checkmark of the
// selected row.
class RoomStepsPickerRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RoomStepsPickerRow(QWidget *parent = nullptr);

    void setRow(const QString &title, const QString &subtitle, bool selected);
    bool selected() const { return m_selected; }
    const QString &subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_subtitle;
    bool m_selected = false;
};

// The capsule in a board's header naming the Steps list the board follows. Its popover offers
// "None", every list, "New Steps…" (the editor; a saved list is stored and armed at once) and
// "Edit in Settings…". Every change goes through the store; the control redraws on `refresh`.
class RoomStepsPicker final : public QAbstractButton
{
    Q_OBJECT
public:
    RoomStepsPicker(QString scope, WorkflowRecipeStore &store, DashboardRouter &router,
                    RecipeEditorSheetOpening &editor, const TallowinKit::Clock &clock,
                    QWidget *parent = nullptr);
    ~RoomStepsPicker() override;

    // "1 step · /bugfix", "4 steps · /standard-ticket".
    static QString subtitle(const WorkflowRecipe &recipe);

    // Reads the armed list and the lists again.
    void refresh();
    // The popover while it is open.
    QFrame *popover() const;
    // The list under edit from "New Steps…", while its editor is open.
    const std::optional<WorkflowRecipe> &creating() const { return m_creating; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void togglePopover();
    void buildPopover();
    void refreshRows();
    void choose(const std::function<void()> &action);
    void newSteps();

    const QString m_scope;
    WorkflowRecipeStore &m_store;
    DashboardRouter &m_router;
    RecipeEditorSheetOpening &m_editor;
    const TallowinKit::Clock &m_clock;
    std::optional<WorkflowRecipe> m_armed;
    std::optional<WorkflowRecipe> m_creating;
    QPointer<QFrame> m_popover;
    RoomStepsPickerRow *m_none = nullptr;
    QVBoxLayout *m_listRows = nullptr;
    QList<RoomStepsPickerRow *> m_rows;
    QList<WorkflowRecipe> m_shown;
};
