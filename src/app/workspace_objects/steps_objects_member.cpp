/*
 * Supplies the reconcile run with the store's Steps recipes as publishable objects. localKeys()
 * takes a snapshot of the recipes and their scopes, and build() looks up that snapshot rather than
 * the store, so it needs localKeys() to have been called first in the same run. publish() creates
 * one member per cycle, so no snapshot carries over to the next.
 */
#include "steps_objects_member.h"

#include "teams/steps/steps_publisher.h"
#include "teams/teams_logging.h"

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

StepsObjectsMember::StepsObjectsMember(const WorkflowRecipeStore &store)
    : m_store(store)
{ }

QString StepsObjectsMember::objectType() const
{
    return StepsPublisher::objectType;
}

const QLoggingCategory &StepsObjectsMember::logCategory() const
{
    return lcSteps();
}

std::optional<QString> StepsObjectsMember::key(const QJsonObject &content) const
{
    const QJsonValue id = content.value(StepsPublisher::stepsIdKey);
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

QStringList StepsObjectsMember::localKeys()
{
    m_lists = m_store.recipes();
    m_scopes = StepsPublisher::scopesByRecipe(m_store.activeByScope());
    QStringList keys;
    for (const WorkflowRecipe &list : std::as_const(m_lists))
        keys.append(list.id);
    return keys;
}

WorkspaceObjectMember::Written StepsObjectsMember::build(const QString &key)
{
    const auto list = std::find_if(m_lists.cbegin(), m_lists.cend(),
                                   [&key](const WorkflowRecipe &each) { return each.id == key; });
    // A key the snapshot does not hold gives an object titled with the key itself and with empty
    // content.
    if (list == m_lists.cend())
        return {key, {}};
    return {StepsPublisher::title(*list), StepsPublisher::stepsContent(*list, m_scopes.value(key))};
}

bool StepsObjectsMember::unchanged(const PublishedObject &keeper, const Written &built) const
{
    // The title takes no part in this: equal content counts as unchanged whatever the titles are.
    return keeper.content == built.content;
}

QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>>
StepsObjectsMember::publish(WorkspaceObjectReconcile::Run run, const WorkflowRecipeStore &store)
{
    // The run holds the member by reference, so it lives in this coroutine's frame until the
    // awaited run ends.
    StepsObjectsMember member(store);
    QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>> running
        = WorkspaceObjectReconcile::run(std::move(run), member);
    co_return co_await std::move(running);
}
