/*
 * Supplies the default readings of a pane for a CLI that overrides little or nothing. Prompt and
 * input-line checks look for common prompt marks in the screen text, while the work, title and
 * spinner queries answer that they saw nothing. Two non-virtual readers, one blanking the input
 * box and one finding a turn's error, depend on the virtual `composerMark`; without a mark the
 * first returns the screen as it came and the second returns none. The methods keep no state, so
 * one shared instance can serve every plain CLI.
 */
#include "agents/terminal/terminal_screen_dialect.h"

#include "agents/terminal/terminal_text.h"

#include <QStringList>

#include <algorithm>

using TallowinKit::Milliseconds;

TallowinKit::Milliseconds TerminalScreenDialect::injectWindow() const
{
    return Milliseconds(30000);
}

QList<TallowinKit::Milliseconds> TerminalScreenDialect::submitLadder() const
{
    // Offsets, not pauses: the gaps between them grow from 250 ms to 1500 ms, and the last press
    // falls 5 s after the start.
    return {Milliseconds(150),  Milliseconds(400),  Milliseconds(800), Milliseconds(1400),
            Milliseconds(2200), Milliseconds(3500), Milliseconds(5000)};
}

bool TerminalScreenDialect::promptVisible(const QString &screen) const
{
    // A CLI that names no prompt of its own is ready once one of the usual marks shows.
    const QString text
        = TerminalText::normalisingSpaces(TerminalText::stripTerminalEscapes(screen));
    // `idlePromptVisible` is virtual, so an override changes this answer too.
    return idlePromptVisible(text) || text.contains(QStringLiteral("\u203A"));
}

std::optional<bool> TerminalScreenDialect::inputLineEmpty(const QString &screen) const
{
    static const QStringList marks {QStringLiteral("\u276F"), QStringLiteral("\u203A"),
                                    QStringLiteral(">"), QStringLiteral("\u2192")};
    const QStringList rows = TerminalText::normalisingSpaces(screen).split(QLatin1Char('\n'));
    // Read from the bottom up, so the lowest marked row decides and older prompts above it are
    // ignored. A row "│ ❯ ls" loses its border, then its mark, and "ls" makes it not empty.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        QString line = row->trimmed();
        if (line.startsWith(QStringLiteral("\u2502 ")))
            line = line.mid(2);
        for (const QString &mark : marks) {
            if (line.startsWith(mark))
                return line.mid(mark.size()).trimmed().isEmpty();
        }
    }
    return std::nullopt;
}

namespace {

bool isRule(const QString &row)
{
    const QString line = row.trimmed();
    // The length test also turns away an empty row, for which `all_of` alone would be true.
    return line.size() >= 3 && std::all_of(line.cbegin(), line.cend(), [](QChar c) {
               return c == u'\u2500' || c == u'\u2501' || c == u'\u2550';
           });
}

} // namespace

QString TerminalScreenDialect::withoutComposer(const QString &screen) const
{
    const std::optional<QString> mark = composerMark();
    if (!mark)
        return screen;
    QStringList rows = screen.split(QLatin1Char('\n'));
    // The last line that starts with the mark right under a rule, down to the rule that closes
    // the box.
    for (qsizetype top = rows.size() - 1; top > 0; --top) {
        if (!TerminalText::normalisingSpaces(rows.at(top)).trimmed().startsWith(*mark)
            || !isRule(rows.at(top - 1)))
            continue;
        qsizetype bottom = top + 1;
        while (bottom < rows.size() && !isRule(rows.at(bottom)))
            ++bottom;
        // A box with no closing rule has no known end, so nothing is blanked.
        if (bottom == rows.size())
            return screen;
        // Rows are emptied, not removed, so the row count and the positions of the others stay the
        // same.
        for (qsizetype row = top; row < bottom; ++row)
            rows[row].clear();
        return rows.join(QLatin1Char('\n'));
    }
    return screen;
}

std::optional<QString> TerminalScreenDialect::turnError(const QString &screen) const
{
    const std::optional<QString> mark = composerMark();
    if (!mark)
        return std::nullopt;
    const QStringList rows = TerminalText::normalisingSpaces(screen).split(QLatin1Char('\n'));
    qsizetype input = rows.size() - 1;
    while (input >= 0 && !rows.at(input).trimmed().startsWith(*mark))
        --input;
    // Up past the rule that opens the input box and the blank rows above it.
    for (qsizetype row = input - 1; row >= 0; --row) {
        const QString line = rows.at(row).trimmed();
        if (line.isEmpty() || isRule(line))
            continue;
        // The first line with text settles it, error or not; looking further up would report an
        // earlier turn's failure.
        return turnErrorLine(line);
    }
    return std::nullopt;
}

WorkOpinion TerminalScreenDialect::screenWork(const QString &) const
{
    return WorkOpinion::None;
}

bool TerminalScreenDialect::backgroundTaskVisible(const QString &) const
{
    return false;
}

WorkOpinion TerminalScreenDialect::titleWork(const QString &) const
{
    return WorkOpinion::None;
}

bool TerminalScreenDialect::titleShowsSpinner(const QString &) const
{
    return false;
}

std::optional<QString> TerminalScreenDialect::activityLabel(const QString &) const
{
    return std::nullopt;
}

std::optional<QString> TerminalScreenDialect::workingVerb(const QString &) const
{
    return std::nullopt;
}

bool TerminalScreenDialect::spinnerLineVisible(const QString &) const
{
    return false;
}

bool TerminalScreenDialect::idlePromptVisible(const QString &tail) const
{
    // The plain mark counts only with a space after it, but anywhere in the tail, not just at a
    // line's start.
    return tail.contains(QStringLiteral("\u276F")) || tail.contains(QLatin1String("> "));
}

bool titleShowsBrailleSpinner(const QString &title)
{
    for (const char32_t c : title.toUcs4()) {
        if (c >= 0x2800 && c <= 0x28FF)
            return true;
    }
    return false;
}

std::shared_ptr<const TerminalScreenDialect> plainScreenDialect()
{
    static const auto plain = std::make_shared<const TerminalScreenDialect>();
    return plain;
}
