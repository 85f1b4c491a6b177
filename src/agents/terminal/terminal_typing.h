#pragma once

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "tallowin_kit/clock.h"

#include <QString>

#include <functional>
#include <optional>

class TerminalScreenReader;
class TerminalSession;

// Types one dispatch into a pane's CLI: waits for its prompt, makes sure its input line is
// empty (with the CLI's own clear keys, checked on the screen), types the text and checks its
// echo (typing again, up to a limit, only on evidence the typing did not arrive: an empty input
// line drawn since, past the time the CLI may still be folding a burst), then presses Return on
// a ladder of delays until the turn shows it began (the CLI works, or its input line emptied) or
// the screen asks the human something. An input line that will not clear gets no typing: the
// dispatch goes back to the head of the queue, and after a few in a row the pane asks the person
// to empty it. The echo counts from the output or from the screen's input line (a paste marker
// too), so a CLI that echoes late never gets two copies; the runtime holds the typing while the
// person types in the pane.
// Holds no pane: it reads the output and the screen through the pane's `TerminalScreenReader`,
// and what else it reads and reports goes through `Pane`.
class TerminalTyping
{
public:
    using Milliseconds = TallowinKit::Milliseconds;

    // What typing reads and reports through the pane that owns it.
    class Pane
    {
    public:
        virtual ~Pane() = default;
        virtual TerminalSession *session() const = 0;
        virtual QString title() const = 0;
        virtual void report(const std::optional<QString> &dispatchId, DispatchPhase phase,
                            const QString &detail)
            = 0;
        virtual void diag(const QString &text) const = 0;
        // Puts a dispatch that could not be typed back at the head of the queue.
        virtual void requeueFront(std::optional<QString> dispatchId, const QString &text) = 0;
        // A typing found the input line empty or emptied it (true), or handed its dispatch back
        // because the line kept its text (false).
        virtual void inputLineCleared(bool cleared) = 0;
        // Runs `step` after `delay` unless the pane is gone by then.
        virtual void after(Milliseconds delay, std::function<void()> step) = 0;
    };

    static constexpr Milliseconds injectRetryDelay {600};
    static constexpr Milliseconds injectLatchGrace {5000};
    static constexpr int retypeLimit = 4;
    // Rounds of the clear keys before a typing, and how long after the first the input line
    // may take to read empty before the dispatch is handed back.
    static constexpr int clearRoundLimit = 3;
    static constexpr Milliseconds clearWait {5000};

    // The tail, the screen and the prompt are read through `screen`.
    TerminalTyping(Pane &pane, const TerminalScreenReader &screen,
                   const TerminalScreenDialect &dialect, TallowinKit::Clock &clock);

    // Another text than `body` is being typed.
    bool busyWithOther(const QString &body) const { return m_body && *m_body != body; }
    // Starts typing `body` (again, when it is the one being typed).
    void start(const QString &body, std::optional<QString> dispatchId);
    // Presses Return on the ladder for a text already typed.
    void pressSubmitKeys(const QString &body, bool echoSeen);
    // Output that arrived while typing: the echo check reads it from the start of the typing,
    // and an echo it shows is taken at once.
    void takeOutput(const QString &text);
    // A text is being typed or submitted, with a grace after either window.
    bool isInjecting() const;
    bool submitInProgress() const { return m_submitInProgress; }
    // Drops the text being typed and any Return still to come. Returns the dropped dispatch's
    // id when a text was being typed.
    std::optional<std::optional<QString>> cancel();

private:
    Milliseconds now() const { return m_clock.monotonicNow(); }
    void injectNext(const QString &body);
    void checkEcho(const QString &body);
    void clear();
    void ladderStep(quint64 generation, int index, const QString &body, bool echoSeen);
    void endLadder();
    bool retypeIsSafe() const;
    // The input line reads empty; sends the clear keys (a round at a time) while it does not.
    bool inputLineCleared(TerminalSession &session);
    bool inputLineKnownEmpty() const;
    void handBack(const QString &body, const QString &why, const QString &detail);
    bool screenBlocksSubmit(const QString &screen) const;
    bool submissionObserved(const QString &body, const QString &screen, bool echoSeen) const;
    // The body's end shows in the output since the typing or in the screen's input line.
    bool echoShown(const QString &body) const;

    Pane &m_pane;
    const TerminalScreenReader &m_screen;
    const TerminalScreenDialect &m_dialect;
    TallowinKit::Clock &m_clock;
    bool m_submitInProgress = false;
    std::optional<QString> m_body;
    std::optional<Milliseconds> m_startedAt;
    std::optional<Milliseconds> m_submitStartedAt;
    std::optional<QString> m_dispatchId;
    int m_sends = 0;
    bool m_retypeHeld = false;
    std::optional<QString> m_echo;
    int m_clearRounds = 0;
    std::optional<Milliseconds> m_clearStartedAt;
    // The last typing, and the last output since it.
    std::optional<Milliseconds> m_typedAt;
    std::optional<Milliseconds> m_outputAt;
    bool m_outputSinceTyping = false;
    bool m_inputHeldText = false;
    quint64 m_ladderGeneration = 0;
};
