/*
 * Logs the time of each startup part once, at its first mark, and ignores later marks.
 */
#include "ui/chrome/startup_marks.h"

#include "ui/ui_logging.h"

#include <utility>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Indexed by `Part`, so the order must match the enum's.
constexpr std::array<const char *, StartupMarks::partCount> partWords {
    "first window drawn", "rooms listed", "Lobby's latest messages drawn", "dock's agents drawn"};

} // namespace

StartupMarks::StartupMarks(Required<std::optional<double>()> elapsed)
    : m_elapsed(std::move(elapsed))
{ }

void StartupMarks::drawn(Part part)
{
    // The flag is set before the clock is read: a part whose time can't be read still counts as
    // drawn and is never logged later.
    if (std::exchange(m_drawn.at(std::size_t(part)), true))
        return;
    if (const std::optional<double> seconds = m_elapsed())
        qCInfo(lcUi).noquote() << QStringLiteral("[startup] %1 %2 s after the process started")
                                      .arg(QLatin1String(words(part)))
                                      .arg(*seconds, 0, 'f', 3);
}

const char *StartupMarks::words(Part part)
{
    return partWords.at(std::size_t(part));
}
