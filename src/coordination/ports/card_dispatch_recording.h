#pragma once

#include <QDateTime>
#include <QString>

// Where delivery records each hand-off of a card to an agent, and forgets them all when it
// starts for a workspace. The room board's dispatch registry implements it; the default keeps
// nothing. Main thread.
class CardDispatchRecording
{
public:
    CardDispatchRecording() = default;
    CardDispatchRecording(const CardDispatchRecording &) = delete;
    CardDispatchRecording &operator=(const CardDispatchRecording &) = delete;
    virtual ~CardDispatchRecording() = default;
    virtual void record(const QString &taskID, const QString &agentID, const QDateTime &at)
    {
        Q_UNUSED(taskID)
        Q_UNUSED(agentID)
        Q_UNUSED(at)
    }
    virtual void clear() { }

    // The one that keeps nothing, for collaborators built without a registry.
    static CardDispatchRecording &none()
    {
        static CardDispatchRecording nothing;
        return nothing;
    }
};
