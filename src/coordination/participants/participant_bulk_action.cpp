#include "participant_bulk_action.h"

namespace ParticipantBulkAction {

std::optional<QString> resultText(int started, const QStringList &failures)
{
    if (failures.isEmpty())
        return std::nullopt;
    if (failures.size() >= started) {
        if (started == 1)
            return failures.first() + QStringLiteral(" couldn't start.");
        return QStringLiteral("None of the %1 agents could start.").arg(started);
    }
    return QStringLiteral("%1 of %2 couldn't start: %3.")
        .arg(failures.size())
        .arg(started)
        .arg(failures.join(QStringLiteral(", ")));
}

} // namespace ParticipantBulkAction
