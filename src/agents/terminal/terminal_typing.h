#pragma once

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "tallowin_kit/clock.h"

#include <QString>

#include <functional>
#include <optional>

class TerminalSession;

// Types one dispatch into a pane's CLI: waits for its prompt, types the text and checks its
// echo (typing again, up to a limit, only when the CLI redrew an empty input line since), then
// presses Return on a ladder of
// delays until the turn shows it began (the CLI works, or its input line emptied) or the screen
// asks the human something.
// Holds no pane: what it reads and reports goes through `Pane`.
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
        // The output's tail (capped), and the visible screen or else that tail.
        virtual QString outputTail() const = 0;
        virtual QString screenOrTail() const = 0;
        // The same with dim text left out (a placeholder in the input line is not typed text).
        virtual QString inputScreenOrTail() const = 0;
        virtual QString title() const = 0;
        // The CLI's prompt shows: its idle prompt on the screen where it names one, else a
        // prompt in the output's tail.
        virtual bool promptShown() const = 0;
        virtual void report(const std::optional<QString> &dispatchId, DispatchPhase phase,
                            const QString &detail)
            = 0;
        virtual void diag(const QString &text) const = 0;
        // Puts a dispatch that could not be typed back at the head of the queue.
        virtual void requeueFront(std::optional<QString> dispatchId, const QString &text) = 0;
        // Runs `step` after `delay` unless the pane is gone by then.
        virtual void after(Milliseconds delay, std::function<void()> step) = 0;
    };

    static constexpr Milliseconds injectRetryDelay {600};
    static constexpr Milliseconds injectLatchGrace {5000};
    static constexpr int retypeLimit = 4;

    TerminalTyping(Pane &pane, const TerminalScreenDialect &dialect, TallowinKit::Clock &clock);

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
    // The last line that starts with a prompt mark holds nothing after the mark.
    static bool inputLineEmpty(const QString &screen);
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
    bool screenBlocksSubmit(const QString &screen) const;
    bool submissionObserved(const QString &body, const QString &screen, bool echoSeen) const;
    // The body's end shows in the output since the typing or in the screen's input line.
    bool echoShown(const QString &body) const;

    Pane &m_pane;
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
    bool m_outputSinceTyping = false;
    bool m_inputHeldText = false;
    quint64 m_ladderGeneration = 0;
};
