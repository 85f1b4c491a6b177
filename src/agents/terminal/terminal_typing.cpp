#include "agents/terminal/terminal_typing.h"

#include "agents/terminal/terminal_screen_reader.h"

#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"

#include <QStringList>

namespace {

const QStringList &promptMarks()
{
    static const QStringList marks {QStringLiteral("\u276F"), QStringLiteral("\u203A"),
                                    QStringLiteral(">"), QStringLiteral("\u2192")};
    return marks;
}

// The input region of a screen: from the last line that starts with a prompt mark down (the
// last three lines when none does).
QString inputRegion(const QString &screen)
{
    QStringList rows = screen.split(QLatin1Char('\n'));
    while (!rows.isEmpty() && rows.last().trimmed().isEmpty())
        rows.removeLast();
    qsizetype start = -1;
    for (qsizetype i = rows.size() - 1; i >= 0 && start < 0; --i) {
        const QString row = rows.at(i).trimmed();
        for (const QString &marker : promptMarks()) {
            if (row.startsWith(marker) || row.startsWith(QStringLiteral("\u2502 ") + marker))
                start = i;
        }
    }
    if (start < 0)
        start = std::max<qsizetype>(0, rows.size() - 3);
    return rows.mid(start).join(QLatin1Char('\n'));
}

} // namespace

TerminalTyping::TerminalTyping(Pane &pane, const TerminalScreenReader &screen,
                               const TerminalScreenDialect &dialect, TallowinKit::Clock &clock)
    : m_pane(pane)
    , m_screen(screen)
    , m_dialect(dialect)
    , m_clock(clock)
{ }

void TerminalTyping::start(const QString &body, std::optional<QString> dispatchId)
{
    m_body = body;
    m_startedAt = now();
    m_dispatchId = std::move(dispatchId);
    m_sends = 0;
    m_retypeHeld = false;
    m_echo = QString();
    m_clearRounds = 0;
    m_clearStartedAt.reset();
    m_typedAt.reset();
    injectNext(body);
}

void TerminalTyping::takeOutput(const QString &text)
{
    if (!m_echo)
        return;
    TerminalText::appendCapped(*m_echo, text);
    m_outputSinceTyping = true;
    m_outputAt = now();
    // The echo is checked as soon as the CLI draws it; the timed check stays for the rest
    // (typing again, holding, the give-up).
    if (m_body && m_sends > 0 && echoShown(*m_body))
        checkEcho(*m_body);
}

bool TerminalTyping::echoShown(const QString &body) const
{
    // In the output as it came, or in the input line as the screen draws it now: a CLI that
    // redraws only the cells that changed never writes a wrapped text out whole.
    const QString output = m_echo ? TerminalText::capped(*m_echo) : m_screen.outputTail();
    return TerminalText::echoVisible(body, output)
        || TerminalText::echoVisible(body, inputRegion(m_screen.inputScreenOrTail()));
}

bool TerminalTyping::inputLineKnownEmpty() const
{
    return m_dialect.inputLineEmpty(m_screen.inputScreenOrTail()).value_or(false);
}

bool TerminalTyping::retypeIsSafe() const
{
    // The CLI drew its input line empty after the last typing. One that folds a typed burst into
    // a paste shows nothing of it but its placeholder until then, so only a line drawn past that
    // time says the text did not arrive.
    if (!m_outputSinceTyping || !m_typedAt || !m_outputAt)
        return false;
    const qsizetype characters = m_body ? m_body->size() : 0;
    const Milliseconds folding = m_dialect.burstFoldTime(characters).value_or(Milliseconds(0));
    return *m_outputAt - *m_typedAt >= folding && inputLineKnownEmpty();
}

bool TerminalTyping::inputLineCleared(TerminalSession &session)
{
    const std::optional<bool> empty = m_dialect.inputLineEmpty(m_screen.inputScreenOrTail());
    if (empty.value_or(false))
        return true;
    // A screen that shows no input line cannot say: its clear keys once, then the typing.
    if (!empty && m_clearRounds > 0)
        return true;
    if (m_clearRounds >= clearRoundLimit)
        return false;
    if (m_clearRounds == 0) {
        m_clearStartedAt = now();
        m_pane.diag(empty
                        ? QStringLiteral(" input line holds text \u2014 clearing it before typing")
                        : QStringLiteral(" no input line on screen \u2014 clearing it before "
                                         "typing"));
    }
    session.send(m_dialect.clearInputKeys());
    ++m_clearRounds;
    return false;
}

void TerminalTyping::handBack(const QString &body, const QString &why, const QString &detail)
{
    const auto dispatchId = m_dispatchId;
    clear();
    m_sends = 0;
    m_retypeHeld = false;
    m_pane.diag(why);
    m_pane.report(dispatchId, DispatchPhase::Failed, detail);
    m_pane.requeueFront(dispatchId, body);
}

void TerminalTyping::clear()
{
    m_body.reset();
    m_startedAt.reset();
    m_dispatchId.reset();
    m_echo.reset();
}

void TerminalTyping::injectNext(const QString &body)
{
    if (!m_body || *m_body != body)
        return;
    TerminalSession *session = m_pane.session();
    if (!session) {
        handBack(body,
                 QStringLiteral(" surface detached mid-injection \u2014 re-queued, not dropped"),
                 QStringLiteral("surface detached mid-injection \u2014 re-queued"));
        return;
    }
    const Milliseconds elapsed = m_startedAt ? now() - *m_startedAt : Milliseconds(0);
    if (!m_screen.promptShown() && elapsed < m_dialect.injectWindow()) {
        m_pane.after(injectRetryDelay, [this, body] { injectNext(body); });
        return;
    }
    // Whatever the input line holds (a stopped message the CLI put back, the person's words)
    // would be submitted with the text: it is emptied first, and a line that stays full gets no
    // typing.
    if (m_sends == 0 && !inputLineCleared(*session)) {
        if (m_clearRounds < clearRoundLimit || now() - *m_clearStartedAt < clearWait) {
            m_pane.after(injectRetryDelay, [this, body] { injectNext(body); });
            return;
        }
        handBack(body,
                 QStringLiteral(" input line still holds text after clearing \u2014 re-queued, "
                                "not typed after it"),
                 QStringLiteral("input line not empty \u2014 re-queued"));
        m_pane.inputLineCleared(false);
        return;
    }
    const QString output = m_echo ? TerminalText::capped(*m_echo) : m_screen.outputTail();
    bool type = false;
    bool hold = false;
    if (m_sends == 0) {
        type = true;
        m_pane.inputLineCleared(true);
    } else if (m_retypeHeld)
        ;
    else if (m_sends >= retypeLimit)
        hold = true;
    else if (TerminalText::inputLanded(body, output))
        hold = true;
    else
        // Typing again only once the earlier typing provably did not land: a CLI that echoes
        // late would otherwise take every copy.
        type = retypeIsSafe();
    if (type) {
        // The echo is read from the typing on, not from the clearing's redraws before it.
        if (m_sends == 0)
            m_echo = QString();
        session->sendText(m_dialect.textForTyping(TerminalText::typeableText(body)));
        ++m_sends;
        m_outputSinceTyping = false;
        m_typedAt = now();
    } else if (hold && !m_retypeHeld) {
        m_retypeHeld = true;
        m_pane.diag(QStringLiteral(
                        " input landed but echo unrecognised \u2014 holding, not re-typing (sent ")
                    + QString::number(m_sends) + QStringLiteral("\u00D7)"));
    }
    m_pane.after(injectRetryDelay, [this, body] { checkEcho(body); });
}

void TerminalTyping::checkEcho(const QString &body)
{
    if (!m_body || *m_body != body)
        return;
    const Milliseconds elapsed = m_startedAt ? now() - *m_startedAt : Milliseconds(0);
    const bool echoed = echoShown(body);
    if (!echoed && elapsed < m_dialect.injectWindow()) {
        injectNext(body);
        return;
    }
    if (echoed)
        m_pane.report(m_dispatchId, DispatchPhase::InputVerified, QStringLiteral("prompt echo"));
    else
        m_pane.report(
            m_dispatchId, DispatchPhase::SubmittedUnverified,
            QStringLiteral("echo give-up after %1s").arg(m_dialect.injectWindow().count() / 1000));
    clear();
    pressSubmitKeys(body, echoed);
}

void TerminalTyping::pressSubmitKeys(const QString &body, bool echoSeen)
{
    // Whether the input line holds the text now, so its emptying shows the Enter took it.
    m_inputHeldText = !inputLineKnownEmpty();
    m_submitInProgress = true;
    m_submitStartedAt = now();
    const quint64 generation = ++m_ladderGeneration;
    const QList<Milliseconds> ladder = m_dialect.submitLadder();
    for (int i = 0; i < ladder.size(); ++i)
        m_pane.after(ladder.at(i), [this, generation, i, body, echoSeen] {
            ladderStep(generation, i, body, echoSeen);
        });
}

bool TerminalTyping::screenBlocksSubmit(const QString &screen) const
{
    // A CR now would answer the CLI's question for the human ("1. Yes"); what its own input
    // box holds asks nothing.
    const QString asked = m_dialect.withoutComposer(screen);
    return TerminalAttention::detect(asked)
        || TerminalStallDiagnosis::blockingPromptLabel(asked).has_value()
        || TerminalStallDiagnosis::looksLikeChoiceMenu(asked);
}

bool TerminalTyping::submissionObserved(const QString &body, const QString &screen,
                                        bool echoSeen) const
{
    // The turn began: the CLI's title, its screen reading or its status line says it works.
    if (m_dialect.screenWork(screen) == WorkOpinion::Working
        || m_dialect.titleWork(m_pane.title()) == WorkOpinion::Working
        || TerminalStallDiagnosis::classify(m_dialect, screen, false).kind
            == TerminalStallReading::Kind::Working)
        return true;
    // Or the input line that held the text is empty again.
    if (m_inputHeldText && inputLineKnownEmpty())
        return true;
    // Text that never showed cannot be seen leaving the input line.
    if (!echoSeen)
        return false;
    // The input region, cleared when the typed text left it.
    const QString region = inputRegion(screen);
    return !TerminalText::inputLanded(body, region) && !TerminalText::echoVisible(body, region);
}

void TerminalTyping::ladderStep(quint64 generation, int index, const QString &body, bool echoSeen)
{
    if (generation != m_ladderGeneration || !m_submitInProgress)
        return;
    const bool last = index == m_dialect.submitLadder().size() - 1;
    if (TerminalSession *session = m_pane.session()) {
        const QString screen = m_screen.screenOrTail();
        if (index > 0 && submissionObserved(body, screen, echoSeen)) {
            endLadder();
            return;
        }
        if (screenBlocksSubmit(screen)) {
            m_pane.diag(QStringLiteral(" submit held \u2014 the screen asks the human something"));
            endLadder();
            return;
        }
        session->send(QByteArrayLiteral("\r"));
    }
    if (last)
        endLadder();
}

void TerminalTyping::endLadder()
{
    ++m_ladderGeneration;
    m_submitInProgress = false;
    if (TerminalSession *session = m_pane.session())
        session->applyPendingResize();
}

bool TerminalTyping::isInjecting() const
{
    const Milliseconds t = now();
    if (m_body && m_startedAt && t - *m_startedAt < m_dialect.injectWindow() + injectLatchGrace)
        return true;
    if (m_submitInProgress && m_submitStartedAt) {
        const QList<Milliseconds> ladder = m_dialect.submitLadder();
        const Milliseconds span
            = ladder.isEmpty() ? Milliseconds(10000) : ladder.last() + injectLatchGrace;
        return t - *m_submitStartedAt < span;
    }
    return false;
}

std::optional<std::optional<QString>> TerminalTyping::cancel()
{
    std::optional<std::optional<QString>> dropped;
    if (m_body) {
        dropped = m_dispatchId;
        clear();
    }
    if (m_submitInProgress) {
        ++m_ladderGeneration;
        m_submitInProgress = false;
    }
    return dropped;
}
