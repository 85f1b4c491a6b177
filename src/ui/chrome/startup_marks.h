#pragma once

#include "foundation/hook.h"

#include <array>
#include <optional>

// The moments a start first draws each part of what a person opened the program for: its first
// window, the workspace's rooms listed in the sidebar, the Lobby's latest messages, and the dock's
// agents. Each part counts once, at its first mark, and is logged as
// "[startup] <part> <s> s after the process started" (bench/cold-start reads those lines).
// Main thread.
class StartupMarks final
{
public:
    enum class Part { FirstWindow, Rooms, Lobby, Agents };
    static constexpr std::size_t partCount = 4;

    // `elapsed`: the seconds since the process started, none when they cannot be read.
    explicit StartupMarks(Required<std::optional<double>()> elapsed);

    // `part` is on screen now; only its first mark counts.
    void drawn(Part part);
    bool isDrawn(Part part) const { return m_drawn.at(std::size_t(part)); }

    // The words of a part's log line, before its time ("first window drawn").
    static const char *words(Part part);

private:
    Required<std::optional<double>()> m_elapsed;
    std::array<bool, partCount> m_drawn {};
};
