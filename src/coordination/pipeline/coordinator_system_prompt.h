#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class CoordinatorDirectory;
class ProviderRegistry;

// The system prompt of an in-app coordinator for one scope: who it coordinates, its team and
// teammates, the consultable experts, and how to act through its reply (`toolForm`: CALL
// lines). None when the scope has no coordinator.
std::optional<QString> coordinatorSystemPrompt(const CoordinatorDirectory &directory,
                                               const ProviderRegistry &providers,
                                               const QString &scope, bool toolForm,
                                               const std::optional<QString> &room,
                                               const QDateTime &now);
