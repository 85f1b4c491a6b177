#pragma once

#include "agents/terminal/terminal_screen_dialect.h"

#include <QString>

#include <optional>

// What a pane's screen shows after a dispatch.
struct TerminalStallReading
{
    enum class Kind { Working, AwaitingInput, PrintedWithoutPublishing, IdleAtPrompt, Unreadable };
    Kind kind = Kind::Unreadable;
    QString text; // the status text (working) or the prompt's label (awaiting input)

    static TerminalStallReading working(const QString &status) { return {Kind::Working, status}; }
    static TerminalStallReading awaitingInput(const QString &label)
    {
        return {Kind::AwaitingInput, label};
    }
    bool operator==(const TerminalStallReading &) const = default;
};

namespace TerminalStallDiagnosis {

// The blocking prompts no retry or nudge can clear.
enum class PermanentWall { UsageLimit, ToolTooOld, UpdatePrompt };
QString label(PermanentWall wall);
std::optional<PermanentWall> permanentWall(const QString &label);

// What the screen shows, read in the CLI's dialect.
TerminalStallReading classify(const TerminalScreenDialect &dialect,
                              const std::optional<QString> &screen, bool printedSinceDispatch);
std::optional<QString> blockingPromptLabel(const QString &screen);
// The label of a sign-in screen, and whether a label names a folder- or workspace-trust question.
QString signInLabel();
bool isTrustLabel(const QString &label);
std::optional<QString> promptLabel(const QString &compactText);
bool looksLikeChoiceMenu(const QString &screen);
// A selection menu, numbered or not: a cursor mark before an option with another option below
// it, or a footer that says Enter picks.
bool looksLikeSelectionMenu(const QString &screen);
bool isPermanentWall(const TerminalStallReading &reading);
// The sentence coordinator supervision uses; none for an unreadable screen.
std::optional<QString> text(const TerminalStallReading &reading);

// Screens are examined over their last 4000 characters.
inline constexpr qsizetype screenTail = 4000;

} // namespace TerminalStallDiagnosis
