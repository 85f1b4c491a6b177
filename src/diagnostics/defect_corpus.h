#pragma once

#include "diagnostics/bug_reports/defect_fitness.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class APIClient;

// The workspace's defect corpus as the agent stat card reads it: the agents' fitness per task
// type and the practices that worked for them. DefectCorpusStore is the program's; this default
// loads nothing and knows nothing.
class DefectCorpus
{
public:
    // One cell of an agent's fitness matrix.
    using Cell = DefectFitness::Cell;
    struct PracticeSummary
    {
        QString title;
        std::optional<QString> taskType;
        bool operator==(const PracticeSummary &) const = default;
    };

    virtual ~DefectCorpus() = default;
    // Loads the workspace's corpus unless fresh (force: anyway); failures stay inside.
    virtual QCoro::Task<> load(APIClient &api, QString workspaceId, bool force)
    {
        Q_UNUSED(api)
        Q_UNUSED(workspaceId)
        Q_UNUSED(force)
        co_return;
    }
    // Task type -> cell, for the agent id exactly as given.
    virtual QHash<QString, Cell> cells(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return {};
    }
    // Every agent's cells of the workspace, in no order.
    virtual QList<Cell> allCells() const { return {}; }
    virtual QList<PracticeSummary> practices(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return {};
    }
};
