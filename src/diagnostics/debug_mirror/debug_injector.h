#pragma once

#include "diagnostics/loopback/intake_request.h"

#include <QCoroTask>
#include <QString>

#include <variant>

// What publishing one intake produced: the uploaded artifact, the message that carries it and
// the room ("the room" when it has no name).
struct IntakePublishOutcome
{
    QString objectId;
    QString eventId;
    QString roomId;
    QString roomName;

    bool operator==(const IntakePublishOutcome &) const = default;
};

using IntakePublishing = std::variant<IntakePublishOutcome, IntakeError>;

// Writes into the workspace on behalf of the local tools. The mirror's own injector is not
// built yet: by default no workspace is reachable, so every intake is refused as not signed
// in. Main thread.
class DebugInjector
{
public:
    virtual ~DebugInjector() = default;

    // Uploads the content as an artifact and posts it into the room with the note.
    virtual QCoro::Task<IntakePublishing> publishIntake(IntakeRequest request)
    {
        Q_UNUSED(request)
        co_return IntakeError {QStringLiteral("503 Service Unavailable"),
                               QStringLiteral("Dizuri is not signed in to a workspace yet.")};
    }
};
