#pragma once

#include "agents/terminal/cursor_usage_parsing.h"

#include <QString>

#include <optional>

// Reads cursor-agent's status-line readout ("model · 23%") from a pane's output stream.
class CursorUsageParser final : public CursorUsageParsing
{
public:
    // The cleaned output kept, in characters.
    static constexpr qsizetype bufferLimit = 8000;

    std::optional<CursorUsageSample> feed(const QString &chunk) override { return consume(chunk); }
    std::optional<CursorUsageSample> consume(const QString &chunk);

    // The percentage of the last readout in `text`, when it lies within 0…100.
    static std::optional<double> contextPercent(const QString &text);
    // The model name of the last readout in `text` whose name fits.
    static std::optional<QString> modelName(const QString &text);

    const QString &buffer() const { return m_buffer; }

private:
    QString m_buffer;
};
