#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// An agent's declared work horizon and the texts its bar shows. The coordinator supervision
// owns the horizons; the live-state registries hold and show a copy.
namespace AgentQuietWindow {

inline constexpr int fillCeiling = 99;

struct DeclaredHorizon
{
    int minutes = 0;
    QDateTime declaredAt; // the monitor's clock, not the event's creation time
    std::optional<QString> scope; // the declaring event's subject, untrimmed
    std::optional<QString> estimatedBy; // the coordinator, for its estimate on an agent's behalf
    std::optional<QString> card;

    bool operator==(const DeclaredHorizon &) const = default;
    QDateTime deadline() const;
};

// The elapsed share of a horizon, 0 to 99; none without one or once it has run out.
std::optional<int> fillPercent(const std::optional<DeclaredHorizon> &horizon, const QDateTime &now);
// "past its own ~<minutes>m estimate" once the horizon has run out.
std::optional<QString> pastText(const std::optional<DeclaredHorizon> &horizon,
                                const QDateTime &now);
// "estimated ~<minutes>m", with " by the coordinator" for its estimate.
std::optional<QString> estimateText(const std::optional<DeclaredHorizon> &horizon);

} // namespace AgentQuietWindow
