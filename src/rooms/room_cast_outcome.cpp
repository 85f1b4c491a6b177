/*
 * Turns an incomplete cast into one error sentence that lists the failed names.
 */
#include "rooms/room_cast_outcome.h"

std::optional<QString> CastOutcome::errorText() const
{
    if (kind != Kind::Incomplete)
        return std::nullopt;
    return QStringLiteral("Couldn't create agents for ") + failed.join(QStringLiteral(", "))
        + QStringLiteral(" \u2014 cast the team again to retry.");
}
