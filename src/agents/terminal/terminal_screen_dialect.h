#pragma once

#include "agents/terminal/dispatch_telemetry.h"
#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A screen's opinion of whether the CLI works.
enum class WorkOpinion { None, Working, Idle };

// What a CLI's status line says: its working verb, thinking effort and tokens so far.
struct TerminalStatusLine
{
    std::optional<QString> verb;
    std::optional<qint64> tokens;
    std::optional<QString> effort;
};

// How one agent CLI shows itself in its pane and takes typed text: the only place a pane's
// runtime, its stall diagnosis and its screen readers differ by CLI. Each CLI's adapter supplies
// its own; the defaults are a CLI whose screen tells nothing beyond its prompt.
class TerminalScreenDialect
{
public:
    virtual ~TerminalScreenDialect() = default;

    // --- typing a dispatch ---
    // How long the prompt wait and the echo check last.
    virtual TallowinKit::Milliseconds injectWindow() const;
    // When Return is pressed after the text went in, from the first press.
    virtual QList<TallowinKit::Milliseconds> submitLadder() const;
    // What is written for a typed body (bracketed paste where the CLI folds it).
    virtual QString textForTyping(const QString &body) const { return body; }
    // The keys that empty the CLI's input line, wherever its cursor stands, and do nothing to an
    // empty one (none: no key is known to; a line it kept then gets no typing). By default a
    // readline line's end of line and line kill, for a shell's readline; each CLI's adapter says
    // where its own come from.
    virtual QByteArray clearInputKeys() const { return QByteArrayLiteral("\x05\x15"); }
    // Whether the input line on the screen, read as typed text (`TerminalSurface::Reading::Typed`:
    // no placeholder, no cursor), holds nothing; none when no input line shows. By default the
    // last line that starts with a prompt mark.
    virtual std::optional<bool> inputLineEmpty(const QString &screen) const;
    // How long after a typed burst of `characters` the CLI may still draw none of it, only its
    // placeholder, before it shows the burst (folded into a paste marker when long); none: it
    // draws keys as they come. Until then an empty input line is no sign the typing was lost.
    virtual std::optional<TallowinKit::Milliseconds> burstFoldTime(qsizetype characters) const
    {
        Q_UNUSED(characters)
        return std::nullopt;
    }
    // The key that stops a turn.
    virtual QByteArray interruptKey() const { return QByteArrayLiteral("\x1b"); }
    // A text submitted while a turn works waits in the CLI's own queue and runs after this turn,
    // or at once when the stop key ends it; no stop of ours reaches it there. Such a CLI is typed
    // into only once its title and screen no longer show the turn at work. (A CLI that takes
    // such a text into its running turn, which the stop key ends with it, says false.)
    virtual bool queuesTextTypedWhileWorking() const { return false; }
    virtual DispatchTransport transport() const { return DispatchTransport::Terminal; }
    // The input prompt shows in the output's tail (the typing wait and the readiness test of a
    // CLI that names no idle prompt of its own).
    virtual bool promptVisible(const QString &screen) const;
    // Whether the visible screen shows the CLI at its own idle prompt, ready to be typed into;
    // none when the CLI names no idle prompt (its output's tail is read for a prompt instead).
    virtual std::optional<bool> idlePromptOnScreen(const QString &) const { return std::nullopt; }

    // --- reading output ---
    // The output as the tail keeps it.
    virtual QString tailText(const QString &output) const { return output; }
    // The heuristic attention test reads the tail and the screen.
    virtual bool heuristicAttention() const { return true; }

    // --- the CLI's own input box ---
    // The mark that starts the CLI's input line where it draws that line in a box between two
    // rules (none: it draws no such box).
    virtual std::optional<QString> composerMark() const { return std::nullopt; }
    // The screen with the input box's rows blanked: what the box holds (typed text wrapped at
    // one indentation under the mark) is the person's or ours, never a question of the CLI's.
    QString withoutComposer(const QString &screen) const;

    // --- a failed turn ---
    // What the last turn's failure says, when the last line the CLI printed above its input line
    // is its error line; none when the CLI names no input line or no error line, or the last
    // turn did not end in one (an error further up belongs to an earlier turn).
    std::optional<QString> turnError(const QString &screen) const;
    // The error a line of output states, as this CLI ends a failed turn (none: not such a line).
    virtual std::optional<QString> turnErrorLine(const QString &line) const
    {
        Q_UNUSED(line)
        return std::nullopt;
    }

    // --- reading work ---
    // The screen is read for work at all (sampled on ticks and polled while a dispatch waits).
    virtual bool readsScreenWork() const { return false; }
    virtual WorkOpinion screenWork(const QString &screen) const;
    virtual bool backgroundTaskVisible(const QString &screen) const;
    virtual WorkOpinion titleWork(const QString &title) const;
    // A title that shows the CLI busy retracts a question raised from the screen.
    virtual bool titleShowsSpinner(const QString &title) const;
    // What the human reads the CLI doing, from its title.
    virtual std::optional<QString> activityLabel(const QString &title) const;
    // The CLI's status line on the screen (none: it draws none the pane reads).
    virtual std::optional<TerminalStatusLine> statusLine(const QString &) const
    {
        return std::nullopt;
    }

    // --- stall diagnosis (over the screen's tail) ---
    // The CLI's own working verb, read before the token status line.
    virtual std::optional<QString> workingVerb(const QString &tail) const;
    // A spinner line without a status, read after it.
    virtual bool spinnerLineVisible(const QString &tail) const;
    // The CLI sits at its input prompt.
    virtual bool idlePromptVisible(const QString &tail) const;
};

// Whether a title carries a braille spinner frame.
bool titleShowsBrailleSpinner(const QString &title);

// The dialect of a CLI that reads nothing more than its prompt (shells and any unknown CLI).
std::shared_ptr<const TerminalScreenDialect> plainScreenDialect();
