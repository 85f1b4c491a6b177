#pragma once

#include <QString>

#include <memory>
#include <optional>

// The context fill that cursor-agent shows on its status line.
struct CursorUsageSample
{
    double usedPercent = 0;
    std::optional<QString> model;
};

// Reads a Cursor pane's output for its status-line usage. The terminal host provides the
// parser; the default reads nothing.
class CursorUsageParsing
{
public:
    virtual ~CursorUsageParsing() = default;
    // Takes one output chunk; the latest reading in the kept tail, or nothing.
    virtual std::optional<CursorUsageSample> feed(const QString &chunk)
    {
        Q_UNUSED(chunk)
        return std::nullopt;
    }
};
