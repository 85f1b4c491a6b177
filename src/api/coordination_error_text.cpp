/*
 * Maps an API error's kind to a fixed sentence, except that forbidden and server errors also carry
 * the code and request id, so a person can quote them.
 */
#include "coordination_error_text.h"

QString coordinationErrorText(const std::optional<APIError> &error)
{
    if (!error)
        return QStringLiteral("Couldn't send this action from the app. Please try again.");
    switch (error->kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired. Sign in again to continue.");
    case APIError::Kind::Forbidden:
        return QStringLiteral("Not permitted (") + error->code()
            + QStringLiteral("). The server rejected this action. Request ") + error->requestId()
            + QLatin1Char('.');
    case APIError::Kind::NotFound:
        return QStringLiteral("This task no longer exists or isn't in this workspace.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests. Wait a moment and try again.");
    // The server's own message leads: message "Board is full", code "board_full" and request "r1"
    // give "Board is full (board_full, request r1)".
    case APIError::Kind::Server:
        return error->message() + QStringLiteral(" (") + error->code()
            + QStringLiteral(", request ") + error->requestId() + QLatin1Char(')');
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. Coordination needs the cloud — reconnect to act.");
    case APIError::Kind::Decoding:
        return QStringLiteral("The server sent an unexpected response.");
    case APIError::Kind::Cancelled:
        return QStringLiteral("Action cancelled.");
    }
    // Reached only by a kind outside the cases above, which gets the same sentence as a missing
    // error.
    return QStringLiteral("Couldn't send this action from the app. Please try again.");
}
