#pragma once

#include "teams/steps/workflow_recipe.h"
#include "workspace_object_member.h"
#include "workspace_object_reconcile.h"

#include <QCoroTask>
#include <QList>
#include <QMap>

// Every Steps list the store offers, built-in and the user's, as a "steps" object keyed by
// "steps_id": the lists and their arms are read when the run starts.
class StepsObjectsMember final : public WorkspaceObjectMember
{
public:
    explicit StepsObjectsMember(const WorkflowRecipeStore &store);

    QString objectType() const override;
    QString oneWord() const override { return QStringLiteral("steps"); }
    QString manyWord() const override { return QStringLiteral("steps"); }
    const QLoggingCategory &logCategory() const override;
    std::optional<QString> key(const QJsonObject &content) const override;
    QStringList localKeys() override;
    Written build(const QString &key) override;
    bool unchanged(const PublishedObject &keeper, const Written &built) const override;

    // One publishing cycle of the store's lists. The Steps sync gate runs one at a time.
    static QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>>
    publish(WorkspaceObjectReconcile::Run run, const WorkflowRecipeStore &store);

private:
    const WorkflowRecipeStore &m_store;
    QList<WorkflowRecipe> m_lists;
    QMap<QString, QStringList> m_scopes;
};
