#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One step of a factory reset, in the order a plan runs them. The raw value (the case's name in
// lower camel case) is the step's name in the log.
enum class FactoryResetStep {
    DisconnectExternalClients,
    DeleteRemoteWorkspace,
    StopLiveServices,
    SignOut,
    PurgeKeychain,
    PurgeApplicationSupport,
    PurgeUserDefaults,
    Relaunch
};

namespace FactoryResetSteps {
// Every step, in the order of the enumeration.
QList<FactoryResetStep> all();
QString rawValue(FactoryResetStep step);
// None for a text that names no step.
std::optional<FactoryResetStep> fromRawValue(const QString &rawValue);
// What the reset screen shows while the step runs.
QString progressLabel(FactoryResetStep step);
} // namespace FactoryResetSteps

// Which optional steps a reset takes. The remote deletion always comes first, before anything
// on this computer is touched, and the relaunch always last.
struct FactoryResetPlan
{
    bool deletesRemoteWorkspace = false;
    bool disconnectsExternalClients = false;

    // Six to eight steps.
    QList<FactoryResetStep> steps() const;
    // The "What this does" sentences for these options.
    QStringList summaryLines() const;

    bool operator==(const FactoryResetPlan &) const = default;
};

// The reset's own failure.
enum class FactoryResetError { NoWorkspaceSelected };

// The user-facing description of the error.
QString errorDescription(FactoryResetError error);
