/*
 * Declares the time spans agents announce, the functions that derive and present them, and the
 * rule for showing a work bar. horizons() builds the map, and its entries are passed to
 * percentElapsed() and estimateLabel(). The percentage then goes to decide().
 */
#pragma once

#include "coordination_contract.h"
#include "wire_records.h"

#include <QDateTime>
#include <QHash>

#include <chrono>
#include <optional>

namespace TallowinKit {

// Declared work horizons: "I'll check back in N minutes", by the agent or estimated for it by
// the room's coordinator. Pure.
namespace WorkHorizon {

inline const QString &payloadKey = CoordinationContract::checkBackKey;
// The highest percentage reported, since a horizon that has reached its end yields no percentage
// at all.
inline constexpr int percentCeiling = 99;

struct DeclaredHorizon
{
    // Stays below or at 100000 when it comes from requestedMinutes().
    qint64 minutes = 0;
    QDateTime declaredAt;
    std::optional<QString> scope;
    std::optional<QString> estimatedBy; // canonical coordinator id of an estimate

    std::chrono::seconds seconds() const { return std::chrono::minutes(minutes); }
    // The product needs 64 bits: 100000 minutes are 6000000000 ms, beyond a 32-bit integer.
    QDateTime until() const { return declaredAt.addMSecs(minutes * 60 * 1000); }
    bool isProvisional() const { return estimatedBy.has_value(); }
    friend bool operator==(const DeclaredHorizon &, const DeclaredHorizon &) = default;
};

// Canonical agent id -> its current horizon.
using HorizonMap = QHash<QString, DeclaredHorizon>;

// Whole minutes from a number or numeric text, or nullopt when unusable.
std::optional<qint64> requestedMinutes(const std::optional<JSONValue> &value);
std::optional<int> percentElapsed(const std::optional<DeclaredHorizon> &horizon,
                                  const QDateTime &now);
std::optional<QString> estimateLabel(const std::optional<DeclaredHorizon> &horizon);
std::optional<DeclaredHorizon> onBehalf(const std::optional<DeclaredHorizon> &existing,
                                        const std::optional<qint64> &requestedMinutes,
                                        const std::optional<QString> &scope,
                                        const QString &coordinator, const QDateTime &now);
// Events may come in any order; coordinator need not be canonical.
HorizonMap horizons(const QList<CoordinationEvent> &events, const std::optional<QString> &scope,
                    const std::optional<QString> &coordinator, const QDateTime &now);

} // namespace WorkHorizon

namespace WorkBarPresentation {

struct Decision
{
    bool show = false;
    bool animate = false;
    friend bool operator==(const Decision &, const Decision &) = default;
};

Decision decide(const std::optional<int> &fill, bool holdsCard, bool isOnline);

} // namespace WorkBarPresentation

} // namespace TallowinKit
