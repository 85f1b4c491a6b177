#pragma once

#include "coordination/supervision/coordinator_note.h"

#include <QList>
#include <QString>

// What the delivery side asks of the coordinator actions: carry out supervision's decisions,
// type a text into a coordinator's pane, and type the hand-offs that waited for an agent. Until
// the coordinator actions are built this default does nothing and reaches nobody.
class CoordinatorActions
{
public:
    virtual ~CoordinatorActions() = default;

    virtual void perform(const QList<Supervision::CoordinatorAction> &actions) { Q_UNUSED(actions) }
    // Appends the text to the agent's pane queue (true), else hands it to the in-app
    // coordinator and answers whether that started a turn.
    virtual bool queueTerminalNudge(const QString &agentId, const QString &scope,
                                    const QString &text)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(scope)
        Q_UNUSED(text)
        return false;
    }
    // Types the hand-offs that waited for the agent into its pane.
    virtual void deliverPendingHandoffs(const QString &agentId) { Q_UNUSED(agentId) }
};
