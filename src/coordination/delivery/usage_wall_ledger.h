#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Walls an agent's coding tool hits that nothing here can clear: its own plan used up, a tool
// too old for the model, an update prompt in a window nobody watches. The person is told once
// per agent and scope; the ledger remembers where.
namespace UsageWallLedger {

struct Noted
{
    QHash<QString, QSet<QString>> byAgent; // agent id -> scope keys where its wall was reported

    bool operator==(const Noted &) const = default;

    void record(const QString &scope, const QStringList &agents);
    // Drops the agent once its last scope goes.
    void clear(const QString &scope, const QString &agent);
};

// One line each, naming the agents three times and saying what the person can do.
QString planUsedUpNotice(const QStringList &names);
QString toolTooOldNotice(const QStringList &names);
QString updatePromptNotice(const QStringList &names);

} // namespace UsageWallLedger
