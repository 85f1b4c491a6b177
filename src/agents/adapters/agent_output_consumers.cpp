/*
 * Turns chunks of terminal output into effects by way of parsers handed in at construction. The
 * Cursor consumer does all its work in consume, which emits a reading as soon as a sample differs
 * from the last one. The Ollama consumer splits the work: consume passes file requests on and
 * stores the newest reply block, and idleTick releases that block once the output has been quiet
 * long enough.
 */
#include "agents/adapters/agent_output_consumers.h"

#include <cmath>

// A null parser or table is replaced by an instance of its base type, so consume can use both
// without a check.
CursorOutputConsumer::CursorOutputConsumer(std::unique_ptr<CursorUsageParsing> parser,
                                           std::shared_ptr<const ContextWindowTable> windows,
                                           QString kind)
    : m_parser(parser ? std::move(parser) : std::make_unique<CursorUsageParsing>())
    , m_windows(windows ? std::move(windows) : std::make_shared<ContextWindowTable>())
    , m_kind(std::move(kind))
{ }

QList<AgentOutputEffect> CursorOutputConsumer::consume(const QString &chunk)
{
    const auto sample = m_parser->feed(chunk);
    if (!sample)
        return {};
    // The model is compared too, so switching models at an unchanged percentage still yields a
    // reading.
    if (m_lastUsedPct && *m_lastUsedPct == sample->usedPercent && m_lastModel == sample->model)
        return {};
    m_lastUsedPct = sample->usedPercent;
    m_lastModel = sample->model;

    // A model the table doesn't know counts as 200000 tokens; at 12.5 percent that gives a fill of
    // 25000.
    const qint64 window = m_windows->contextWindowTokens(m_kind, sample->model).value_or(200000);
    AgentUsageReading reading;
    reading.context
        = ContextFill {qint64(std::llround(sample->usedPercent * double(window) / 100.0)), window};
    reading.model = sample->model;
    return {reading};
}

QList<AgentOutputEffect> CursorOutputConsumer::idleTick(TallowinKit::Milliseconds,
                                                        TallowinKit::Milliseconds)
{
    return {};
}

OllamaOutputConsumer::OllamaOutputConsumer(std::unique_ptr<OllamaEgressParsing> parser)
    : m_parser(parser ? std::move(parser) : std::make_unique<OllamaEgressParsing>())
{ }

QList<AgentOutputEffect> OllamaOutputConsumer::consume(const QString &chunk)
{
    // Of several blocks completed before the pane settles, only the last is published.
    for (OllamaEnvelope &block : m_parser->consume(chunk))
        m_pendingEgress = std::move(block);
    QList<AgentOutputEffect> effects;
    for (const QString &name : m_parser->takePendingFileRequests())
        effects.append(AgentFileRequest {name});
    return effects;
}

QList<AgentOutputEffect> OllamaOutputConsumer::idleTick(TallowinKit::Milliseconds now,
                                                        TallowinKit::Milliseconds lastActivity)
{
    // Exactly 3000 ms of quiet is enough to release the block.
    if (!m_pendingEgress || now - lastActivity < settleIdle)
        return {};
    // The exchange empties the slot, so later ticks don't publish the same block again.
    QList<AgentOutputEffect> effects {*std::exchange(m_pendingEgress, std::nullopt)};
    return effects;
}
