#pragma once

#include "teams/steps/steps_progress_record.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

namespace TallowinKit {
class Clock;
}
class SubscriptionServicing;

// Keeps each room's Steps run in step with the workspace through the fact
// "steps-progress:<room id>" (a progress record, or "{}" without an armed list). Pushes are
// coalesced per scope: requests during a write cause exactly one more, with the latest record.
// A push reads the fact first and adopts a further step of the same run unless the human set
// its own; pulls merge the workspace's record. "__general__" stays on this computer. A push keeps
// the workspace and fact service it started with and writes nothing once `configure` has moved
// on. One for the run. Main thread.
class StepsProgressSync final : public QObject
{
    Q_OBJECT

public:
    static inline const QString generalScope = QStringLiteral("__general__");
    static inline const QString clearValue = QStringLiteral("{}");
    static QString factKey(const QString &scope)
    {
        return QStringLiteral("steps-progress:") + scope;
    }

    StepsProgressSync(WorkflowRecipeStore &store, const TallowinKit::Clock &clock);

    // Each workspace bootstrap: another workspace forgets every scope's state.
    void configure(const QString &workspaceId, std::shared_ptr<SubscriptionServicing> facts);
    bool isSyncable(const QString &scope) const;
    // Returns at once; at most one push task runs per scope.
    void schedulePush(const QString &scope);
    // One read of the scope's fact with the merge applied. Never fails.
    QCoro::Task<> pull(QString scope);

    // Per scope, the record last known to agree with the workspace.
    const QHash<QString, StepsProgressRecord> &lastSynced() const { return m_lastSynced; }
    bool isWriting(const QString &scope) const { return m_writing.contains(scope); }

private:
    // What a task started with.
    struct Binding
    {
        quint64 generation = 0;
        QString workspaceId;
        std::shared_ptr<SubscriptionServicing> facts;
    };

    static QCoro::Task<> pushLoop(QPointer<StepsProgressSync> self, QString scope, Binding binding);
    QCoro::Task<> push(QString scope, Binding binding);
    bool current(const Binding &binding) const { return binding.generation == m_generation; }

    WorkflowRecipeStore &m_store;
    const TallowinKit::Clock &m_clock;
    std::shared_ptr<SubscriptionServicing> m_facts;
    QString m_workspaceId;
    quint64 m_generation = 0;
    QHash<QString, StepsProgressRecord> m_lastSynced;
    QSet<QString> m_writing;
    QSet<QString> m_dirty;
};
