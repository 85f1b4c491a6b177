#pragma once

#include "coordination/board/coordination_records.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class APIClient;
class CoordinationServicing;
namespace TallowinKit {
class Sleeper;
}

// The title of the board card each agent holds, for the participants sidebar: the workspace's
// board is read every 3 s while the sidebar is shown. One per sidebar; only its loop writes.
// Main thread.
class SidebarParticipantsModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds pollInterval {3000};
    static constexpr int taskLimit = 100;

    // Over its own board client built on `api`.
    SidebarParticipantsModel(APIClient &api, TallowinKit::Sleeper &sleeper,
                             QObject *parent = nullptr);
    ~SidebarParticipantsModel() override;

    // Canonical agent id -> the title of a claimed or running card it holds.
    const QHash<QString, QString> &work() const { return m_work; }
    // The line of an agent, looked up by its canonical id.
    std::optional<QString> workLine(const QString &agentId) const;

    // Empties the lines, then reads the board until `cancellation`: each answer is applied only
    // while the loop is not cancelled, so a loop replaced by another never writes its answer.
    QCoro::Task<> poll(std::optional<QString> workspaceId,
                       TallowinKit::CancellationToken cancellation);
    // Cancels the running loop, if any, and starts one for the workspace (none: stays empty).
    void start(const std::optional<QString> &workspaceId);
    void stop();

    // The board's claimed and running cards with a claiming agent: canonical id -> title, the
    // later card of one agent winning.
    static QHash<QString, QString> workLines(const QList<CoordinationTask> &tasks);

Q_SIGNALS:
    void workChanged();

private:
    void setWork(QHash<QString, QString> work);

    std::shared_ptr<CoordinationServicing> m_owned; // held by a running request too
    CoordinationServicing &m_coordination;
    TallowinKit::Sleeper &m_sleeper;
    QHash<QString, QString> m_work;
    TallowinKit::CancellationToken m_loop;
};
