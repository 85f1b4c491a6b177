#include "program_board_resuming.h"

#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "coordination/delivery/agent_delivery_service.h"

#include <QPointer>
#include <QTimer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ProgramBoardResuming::ProgramBoardResuming(AppContext &context)
    : m_context(context)
{ }

void ProgramBoardResuming::retryHeldDeliveries()
{
    // Held weakly: a workspace switch in between stops and drops the service.
    QPointer<AgentDeliveryService> delivery = m_context.deliveryService();
    if (!delivery)
        return;
    QTimer::singleShot(0, delivery, [delivery] {
        if (delivery)
            delivery->resumeHeldDeliveries();
    });
}

void ProgramBoardResuming::askResumeInterrupted(const QString &coordinatorID,
                                                const QString &scopeID, const QString &roomID,
                                                const QString &roomTitle)
{
    m_context.useCases().interruptedRoom.continueRoom(coordinatorID, scopeID, roomID, roomTitle);
}
