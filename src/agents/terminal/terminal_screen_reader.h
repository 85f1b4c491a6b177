#pragma once

#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_screen_rows.h"
#include "agents/terminal/terminal_text.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QString>

#include <functional>
#include <optional>

class TerminalScreenDialect;
class TerminalSession;

// What one pane's output and screen say to the person's side: the tail of what the CLI printed,
// the screen's rows as text (read again only where they changed), whether the pane needs the
// person (its attention mark, what it waits for and who raised it) and whether a signed-out CLI
// is to be asked its sign-in again. Output and titles are read at most once per reading window
// on the pane's clock, and once more after the last output of a burst that changed a row beyond
// the CLI's status line or a title's work reading; the attention tests run again only once a row
// beyond the status line changed. Holds no pane: what it reads and reports goes through `Pane`.
class TerminalScreenReader
{
public:
    using Milliseconds = TallowinKit::Milliseconds;

    // What the reader reads of and reports to the pane that owns it.
    class Pane
    {
    public:
        virtual ~Pane() = default;
        virtual TerminalSession *session() const = 0;
        virtual QString title() const = 0;
        virtual void diag(const QString &text) const = 0;
        // Runs `step` after `delay` unless the pane is gone by then.
        virtual void after(Milliseconds delay, std::function<void()> step) = 0;
        // The attention mark went up or down, or what it waits for changed while it is up.
        virtual void attentionChanged(bool needsAttention) = 0;
        // A reading found a title not read yet: the pane reads its work again.
        virtual void titleRead() = 0;
    };

    // Whether the CLI is signed in, as its own status command says.
    struct SignIn
    {
        // Nobody is signed in to the CLI: its pane waits for the person whatever its screen shows.
        Hook<bool()> signedOut {[] { return false; }};
        // Asks the status command again; what it finds shows in `signedOut` later.
        Hook<void()> recheck {[] {}};
    };

    // Output and titles are read at most once per this window (see the class comment): a
    // question waits at most this long for its mark. A CLI that redraws its spinner ten times a
    // second is read at its first frame past each window, with no timer.
    static constexpr Milliseconds readingInterval {250};
    // A pane said to be signed out that draws its prompt anew has its sign-in asked again, at
    // most this often.
    static constexpr Milliseconds signInRecheckEvery {15000};
    static constexpr qsizetype tailLimit = TerminalText::outputTailLimit;

    // `agentPane`: the pane runs a coding tool, not a shell (a shell is never signed out).
    TerminalScreenReader(Pane &pane, const TerminalScreenDialect &dialect,
                         TallowinKit::Clock &clock, SignIn signIn, bool agentPane);

    // --- the output and the screen ---
    // Keeps the tail text of output just decoded, unless the attention mark is up (the tail then
    // keeps the text that raised it). Returns the text kept.
    std::optional<QString> keepTail(const QString &output);
    // After each chunk: whether it is due for a reading, by what it redrew, and the reading when
    // the window allows.
    void outputTaken();
    // A title came (`workChanged`: its work reading differs from the last title's). Without a
    // session no chunk asks for its reading, so the title asks itself.
    void titleTaken(bool workChanged);
    // A new session: its rows are read anew and no mark holds.
    void sessionChanged();
    QString outputTail() const { return TerminalText::capped(m_outputTail); }
    std::optional<QString> screenText() const;
    // The visible screen, else the tail; the same read as typed text (a placeholder in the input
    // line, and the cell the CLI draws its cursor in, are no typed text): what every reading of
    // the input line reads.
    QString screenOrTail() const;
    QString inputScreenOrTail() const;
    // The CLI's idle prompt on the screen where its dialect names one, else a prompt in the tail.
    bool promptShown() const;

    // --- the attention mark ---
    bool needsAttention() const { return m_needsAttention; }
    // What the pane waits for while it needs attention.
    TerminalAttention::Need attentionNeed() const { return m_attentionNeed; }
    TerminalAttention::AttentionSource attentionSource() const { return m_attentionSource; }
    void setNeedsAttention(bool on, TerminalAttention::AttentionSource source);
    // The visible screen shows a question, a blocking prompt or a menu, or the CLI says nobody
    // is signed in to it.
    bool asksHuman() const;
    // At the tick: raises the mark when the screen `asked` once the CLI settled; while it is up,
    // reads again what it waits for (a trust question answered may give way to a sign-in).
    void markIfAsked(bool asked);
    // Takes the mark down once the screen no longer asks (the CLI works again or the question is
    // gone); one raised from outside or for a sign-out stays.
    void retractIfStale();
    // The approval mode the CLI was launched with: under "auto" no mark from outside is taken.
    const std::optional<QString> &launchedApprovalMode() const { return m_launchedApprovalMode; }
    void setLaunchedApprovalMode(std::optional<QString> mode)
    {
        m_launchedApprovalMode = std::move(mode);
    }

    // How many times an attention test ran over the tail or the screen (a reading that kept the
    // last answer counts none).
    int attentionTests() const { return m_tailTests + m_screenAttention.runs(); }

    // --- the sign-in ---
    // Asks again whether the CLI is signed in when a pane said to be signed out draws its prompt
    // after new output (the person may have signed in inside the pane), at most every
    // `signInRecheckEvery`.
    void recheckSignInAtPrompt(Milliseconds now, Milliseconds lastOutputAt);

private:
    Milliseconds now() const { return m_clock.monotonicNow(); }
    bool signedOut() const { return m_agentPane && m_signIn.signedOut(); }
    bool isStatusRow(const QString &row) const;
    // The attention test over the visible screen (its input box left out), run again only once
    // a row beyond the CLI's status line changed.
    bool screenAsks(const QString &screen) const;
    // How the rows changed since the tail's test last looked at them (beyond the CLI's status
    // line when no screen shows them); the mark moves to the rows now.
    TerminalAttention::ScreenMark::Change rowsChangedSinceTailMark();
    TerminalAttention::Need readNeed() const;
    void requestReading();
    void readOutput();

    Pane &m_pane;
    const TerminalScreenDialect &m_dialect;
    TallowinKit::Clock &m_clock;
    SignIn m_signIn;
    const bool m_agentPane;

    QString m_outputTail;
    // The screen's rows as text, read again only where they changed, and what the attention
    // tests of the screen and of the tail last read of it.
    mutable TerminalScreenRows m_screenRows;
    mutable TerminalAttention::ScreenReading m_screenAttention;
    TerminalAttention::ScreenMark m_tailMark;
    int m_tailTests = 0;

    bool m_needsAttention = false;
    TerminalAttention::AttentionSource m_attentionSource
        = TerminalAttention::AttentionSource::Heuristic;
    TerminalAttention::Need m_attentionNeed = TerminalAttention::Need::Answer;
    std::optional<QString> m_launchedApprovalMode;

    // Output and titles not read yet, and when they were last read. The tail is unread once its
    // output changed a row beyond the status line. A title is read at the next reading; it asks
    // for one of its own (a timer, when the interval has not passed) unless it came with a
    // redraw of the status line alone and kept its work reading, as a spinner's frames do.
    bool m_tailUnread = false;
    bool m_titleUnread = false;
    bool m_titleDue = false;
    bool m_readingScheduled = false;
    Milliseconds m_lastReadingAt;

    std::optional<Milliseconds> m_signInRecheckedAt;
};
