#pragma once

#include "api/list_records.h"
#include "memory/memory_home.h"
#include "memory/memory_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class APIClient;
class APIError;

// The memory home's model: the workspace's facts and memory objects (tasks included), at most
// 250 of each in the server's order, loaded together. Only the newest load changes anything; a
// failed facts request only empties that load's facts, a failed objects request fails the load
// and keeps the lists of the last good one. One per workspace, made by the chrome. Main thread.
class MemoryHomeViewModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr int listLimit = 250;
    // What a load reads: the first `listLimit` objects (tasks included), and facts.
    static RecordsReading objectsReading(const QString &workspaceId);
    static RecordsReading factsReading(const QString &workspaceId);

    // Where the page stands; equal by case and text.
    struct Phase
    {
        enum class Case { Loading, Loaded, Empty, Failed };
        Case kind = Case::Loading;
        QString failure; // the text shown for `Failed`

        static Phase failed(QString text) { return {Case::Failed, std::move(text)}; }
        bool operator==(const Phase &) const = default;
    };

    MemoryHomeViewModel(APIClient &api, QString workspaceId, QObject *parent = nullptr);

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    const Phase &phase() const { return m_phase; }
    const QList<MemoryFactDTO> &facts() const { return m_facts; }
    const QList<MemoryObjectDTO> &objects() const { return m_objects; }

    // Both lists at once, applied together when both have answered.
    QCoro::Task<> load();

    // The failed phase's text for an objects request's failure; none for a cancelled one.
    static std::optional<QString> failureText(const APIError &error);

Q_SIGNALS:
    void phaseChanged();
    // The facts and objects of a newer good load (always just before its phase).
    void listsChanged();

private:
    void setPhase(const Phase &phase);

    APIClient &m_api;
    const QString m_workspaceId;
    Phase m_phase;
    QList<MemoryFactDTO> m_facts;
    QList<MemoryObjectDTO> m_objects;
    int m_loadToken = 0;
};
