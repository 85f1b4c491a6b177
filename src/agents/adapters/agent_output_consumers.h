#pragma once

#include "agents/adapters/cli_agent_adapter.h"

// Turns cursor-agent's status-line context percentage into usage readings, one per change.
class CursorOutputConsumer final : public AgentOutputConsuming
{
public:
    // The readings take the context windows of the tool of `kind`'s models.
    CursorOutputConsumer(std::unique_ptr<CursorUsageParsing> parser,
                         std::shared_ptr<const ContextWindowTable> windows, QString kind);
    QList<AgentOutputEffect> consume(const QString &chunk) override;
    QList<AgentOutputEffect> idleTick(TallowinKit::Milliseconds now,
                                      TallowinKit::Milliseconds lastActivity) override;

private:
    std::unique_ptr<CursorUsageParsing> m_parser;
    std::shared_ptr<const ContextWindowTable> m_windows;
    QString m_kind;
    std::optional<double> m_lastUsedPct;
    std::optional<QString> m_lastModel;
};

// Holds a local model's last complete reply block until the pane has been quiet for 3 s, and
// passes its file requests on at once.
class OllamaOutputConsumer final : public AgentOutputConsuming
{
public:
    explicit OllamaOutputConsumer(std::unique_ptr<OllamaEgressParsing> parser);
    QList<AgentOutputEffect> consume(const QString &chunk) override;
    QList<AgentOutputEffect> idleTick(TallowinKit::Milliseconds now,
                                      TallowinKit::Milliseconds lastActivity) override;

    static constexpr TallowinKit::Milliseconds settleIdle {3000};

private:
    std::unique_ptr<OllamaEgressParsing> m_parser;
    std::optional<OllamaEnvelope> m_pendingEgress;
};
