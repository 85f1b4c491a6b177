#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Token counts of one usage reading.
struct TokenUsage
{
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheCreate = 0;

    TokenUsage &operator+=(const TokenUsage &other)
    {
        input += other.input;
        output += other.output;
        cacheRead += other.cacheRead;
        cacheCreate += other.cacheCreate;
        return *this;
    }
    friend TokenUsage operator+(TokenUsage a, const TokenUsage &b) { return a += b; }
    bool operator==(const TokenUsage &) const = default;
};

// Tokens in use and the context window size.
struct ContextFill
{
    qint64 used = 0;
    qint64 window = 0;

    bool operator==(const ContextFill &) const = default;
};

// One subscription plan window ready to show ("5-hour", "Weekly"): the share used in whole
// percent, when it refills as display text ("—" when unknown) and the countdown to it.
struct PlanWindow
{
    QString label;
    qint64 usedPercent = 0;
    QString resetsAt;
    std::optional<QString> resetsIn;

    // Windows are told apart by their label.
    const QString &id() const { return label; }
    bool operator==(const PlanWindow &) const = default;
};

// One usage reading of an agent's CLI.
struct AgentUsageReading
{
    TokenUsage lifetime;
    std::optional<ContextFill> context;
    std::optional<QString> model;
    QList<PlanWindow> planWindows;
    QHash<QString, TokenUsage> taskTokens;

    bool operator==(const AgentUsageReading &) const = default;
};

// The usage meter's assumed context windows (`UsageContextWindows`). This default knows none, and
// callers use their own fallback.
class ContextWindowTable
{
public:
    virtual ~ContextWindowTable() = default;
    virtual std::optional<qint64> contextWindowTokens(const QString &kind,
                                                      const std::optional<QString> &model) const
    {
        Q_UNUSED(kind)
        Q_UNUSED(model)
        return std::nullopt;
    }
};

// The usage meter's per-agent snapshots, published whole on every change (main thread). The
// usage meter implements it; the default never publishes.
class AgentUsageSnapshots
{
public:
    // The latest reading of one agent and when it was refreshed.
    struct Snapshot
    {
        AgentUsageReading reading;
        QDateTime refreshedAt;
    };
    using Observer = std::function<void(const QHash<QString, Snapshot> &byAgent)>;
    virtual ~AgentUsageSnapshots() = default;
    // Replaces the one observer (empty: none).
    virtual void observe(Observer observer) { Q_UNUSED(observer) }
    // The agent's latest snapshot (any spelling of its id); none before its first reading.
    virtual std::optional<Snapshot> snapshot(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return std::nullopt;
    }
};
