#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AgentDeliveryService;
class WorkspaceSession;
struct CoordinationServices;
struct RoomServices;
struct SignInServices;

// A room whose cards were claimed before this launch, opened by the person: asks its agent once
// per launch whether the work should continue and posts the person's "Continue". Main thread.
class InterruptedRoom final : public QObject
{
    Q_OBJECT
public:
    struct Around
    {
        SignInServices &signIn;
        RoomServices &rooms;
        CoordinationServices &coordination;
        // The selected workspace's delivery service, none while there is none (required).
        std::function<AgentDeliveryService *()> delivery;
    };

    explicit InterruptedRoom(Around around);

    // Nothing without a selected workspace or a running delivery service.
    QCoro::Task<> continueRoom(QString agentId, std::optional<QString> subjectId, QString roomId,
                               QString title);

private:
    Around m_a;
};
