#pragma once

#include "tallowin_kit/clock.h"
#include "teams/steps/workflow_recipe.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The Steps lists, arms and progress in three plain JSON files of the recipes folder:
// "workflow-recipes.json" (the user's lists), "workflow-recipe-active.json" (scope -> list id)
// and "workflow-steps-progress.json" (scope -> progress). Read once when made, each whole or not
// at all; every change rewrites its files before the call returns, compact with sorted keys,
// atomically and owner-only, and deletes a file whose collection is empty. A file that failed to
// read is kept aside as "<name>.unreadable-<UTC stamp>" before its name is first written.
// Write failures are ignored. Main thread.
class WorkflowRecipeFolderStore final : public WorkflowRecipeStore
{
    Q_OBJECT

public:
    static inline const QString recipesFile = QStringLiteral("workflow-recipes.json");
    static inline const QString activeFile = QStringLiteral("workflow-recipe-active.json");
    static inline const QString progressFile = QStringLiteral("workflow-steps-progress.json");

    // `folder`: the recipes folder, made (with its parents) when a file is written.
    WorkflowRecipeFolderStore(QString folder, const TallowinKit::Clock &clock);

    QList<WorkflowRecipe> bundled() const override { return m_bundled; }
    QList<WorkflowRecipe> custom() const override { return m_custom; }
    QHash<QString, QString> activeByScope() const override { return m_active; }
    QHash<QString, WorkflowStepProgress> progressByScope() const override { return m_progress; }
    // In memory only: gone at the next launch.
    const QHash<QString, ScopeArm> &armStashByScope() const { return m_stash; }

    QList<WorkflowRecipe> recipes() const override;
    std::optional<WorkflowRecipe> recipe(const QString &id) const override;
    bool isBundled(const QString &id) const override;
    std::optional<WorkflowRecipe> activeRecipe(const QString &scope) const override;
    WorkflowStepProgress progress(const QString &scope) const override;

    void saveCustom(const WorkflowRecipe &recipe) override;
    void deleteCustom(const QString &id) override;
    // Arms at the clock's now.
    void arm(const WorkflowRecipe &recipe, const QString &scope) override;
    void arm(const WorkflowRecipe &recipe, const QString &scope, const QDateTime &at) override;
    void restoreArm(const QString &scope, const std::optional<QString> &fallbackRecipeId) override;
    void disarm(const QString &scope) override;
    void markStep(int step, const QString &scope, const QDateTime &at) override;
    bool advanceFromCards(int step, const QString &scope, const QDateTime &at,
                          bool freshRunCard) override;
    void restartRun(const QString &scope, const QDateTime &at) override;
    void setProgress(const WorkflowStepProgress &progress, const QString &scope) override;
    void adoptProgress(const WorkflowStepProgress &progress, const QString &scope) override;

private:
    void apply(const ScopeArm &arm, const QString &scope);
    void storeProgress(const WorkflowStepProgress &progress, const QString &scope);

    std::optional<QByteArray> readFile(const QString &name);
    // A whole object file of entries; none when missing or refused (one entry refused: all).
    template<typename T, typename Decode>
    std::optional<QHash<QString, T>> readMap(const QString &name, Decode decode);
    void writeFile(const QString &name, const QByteArray &compactJson, bool empty);
    void writeRecipes();
    void writeActive();
    void writeProgress();

    const QString m_folder;
    const TallowinKit::Clock &m_clock;
    const QList<WorkflowRecipe> m_bundled;
    QList<WorkflowRecipe> m_custom;
    QHash<QString, QString> m_active;
    QHash<QString, WorkflowStepProgress> m_progress;
    QHash<QString, ScopeArm> m_stash;
    QSet<QString> m_refused; // read and refused, not yet set aside
};
