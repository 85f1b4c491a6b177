#pragma once

#include "duration.h"
#include "wire_records.h"

#include <QDateTime>
#include <QSet>

#include <optional>

namespace TallowinKit {

// Reads "coordinator.note" events: the typed note, the card a conversation shows for it, and
// the agents still waiting for the person.
namespace CoordinatorNote {

inline const QString escalationFinal = QStringLiteral("escalation_final");
const QSet<QString> &knownKinds();

enum class Card { RelayPaused, WorkStopped, NeedsHuman, Plain };

struct Parsed
{
    QString kind;
    QString text;
    QString targetAgentId;
    QString coordinatorAgentId;
    std::optional<QString> detail;
    bool fault = false;
    QStringList findingCodes;
    bool isFinal = false;
    QDateTime at;

    friend bool operator==(const Parsed &, const Parsed &) = default;
};

struct NeedsHuman
{
    QString agentId;
    QString text;
    QDateTime at;

    QString id() const { return QStringLiteral("needsHuman:") + agentId; }
    friend bool operator==(const NeedsHuman &, const NeedsHuman &) = default;
};

std::optional<Parsed> parse(const CoordinationEvent &event, const QDateTime &now);
Card classify(const Parsed &note);
Card card(const CoordinationEvent &event, const QDateTime &now);
// One entry per agent a recent non-plain note left waiting and nothing later cleared; oldest first.
QList<NeedsHuman> needsHuman(const QList<CoordinationEvent> &events, const QDateTime &now,
                             Milliseconds window);

} // namespace CoordinatorNote

} // namespace TallowinKit
