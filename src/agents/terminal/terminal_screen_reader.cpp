/*
 * Turns a pane's output and titles into spaced readings, and those readings into the attention
 * mark. For each chunk `keepTail` stores the text first and `outputTaken` then compares the screen
 * rows; the unread and due flags it sets decide whether `requestReading` reads now, sets a timer
 * or waits for later output. `readOutput` consumes those flags, and `setNeedsAttention` is the one
 * place that moves the mark up or down. `markIfAsked`, `retractIfStale` and
 * `recheckSignInAtPrompt` work from the current screen instead and share its cached rows.
 */
#include "agents/terminal/terminal_screen_reader.h"

#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_session.h"

namespace {

// Far enough back that the first request is always past the window, yet far from the type's limit,
// so that subtracting it from the clock does not overflow.
constexpr TallowinKit::Milliseconds neverRead {-(TallowinKit::Milliseconds::rep(1) << 50)};

} // namespace

TerminalScreenReader::TerminalScreenReader(Pane &pane, const TerminalScreenDialect &dialect,
                                           TallowinKit::Clock &clock, SignIn signIn, bool agentPane)
    : m_pane(pane)
    , m_dialect(dialect)
    , m_clock(clock)
    , m_signIn(std::move(signIn))
    , m_agentPane(agentPane)
    , m_lastReadingAt(neverRead)
{ }

// --- the output and the screen ---

std::optional<QString> TerminalScreenReader::keepTail(const QString &output)
{
    if (m_needsAttention)
        return std::nullopt;
    QString tailText = m_dialect.tailText(output);
    TerminalText::appendCapped(m_outputTail, tailText);
    return tailText;
}

void TerminalScreenReader::outputTaken()
{
    using Change = TerminalAttention::ScreenMark::Change;
    // While the tail keeps the text that raised the flag, only a title is read.
    if (m_needsAttention) {
        // No rows are compared on this path, so an unread title becomes due even if only a spinner
        // frame came with it.
        m_titleDue = m_titleDue || m_titleUnread;
    } else {
        // The rows are compared only while the tail's test is not due already; it looks at them
        // again when it runs.
        const Change change = m_tailUnread ? Change::BeyondStatus : rowsChangedSinceTailMark();
        // The tail becomes unread here alone, so a dialect without heuristic attention never has
        // its tail tested.
        if (change == Change::BeyondStatus && m_dialect.heuristicAttention())
            m_tailUnread = true;
        if (m_titleUnread && change != Change::StatusLine)
            m_titleDue = true;
    }
    if (m_tailUnread || m_titleUnread)
        requestReading();
}

void TerminalScreenReader::titleTaken(bool workChanged)
{
    m_titleUnread = true;
    m_titleDue = m_titleDue || workChanged;
    // A session's title is announced once its chunk is parsed and before the chunk is handed
    // on: the chunk's intake asks for the reading, once it knows what the chunk redrew.
    if (!m_pane.session()) {
        m_titleDue = true;
        requestReading();
    }
}

void TerminalScreenReader::sessionChanged()
{
    // The row cache knows its surface by address. Without the reset, a new surface at the old
    // address with the same grid and versions would pass for the old one.
    m_screenRows.reset();
    m_screenAttention.reset();
    m_tailMark.reset();
}

std::optional<QString> TerminalScreenReader::screenText() const
{
    TerminalSession *session = m_pane.session();
    if (!session)
        return std::nullopt;
    return m_screenRows.text(session->surface());
}

QString TerminalScreenReader::screenOrTail() const
{
    // Only a missing session selects the tail; a blank screen is still returned as its blank rows.
    return screenText().value_or(outputTail());
}

QString TerminalScreenReader::inputScreenOrTail() const
{
    TerminalSession *session = m_pane.session();
    if (!session)
        return outputTail();
    // The cached rows are those of a different reading, so these are fetched on each call and
    // joined in the same way.
    QString text;
    for (const QString &row : session->visibleRows(TerminalSurface::Reading::Typed))
        text += row + QLatin1Char('\n');
    return text;
}

bool TerminalScreenReader::promptShown() const
{
    // An answer from the dialect is final, even a "no"; the tail is asked only when there is no
    // screen or the dialect has no opinion.
    if (const auto screen = screenText()) {
        if (const auto idle = m_dialect.idlePromptOnScreen(*screen))
            return *idle;
    }
    return m_dialect.promptVisible(outputTail());
}

bool TerminalScreenReader::isStatusRow(const QString &row) const
{
    return m_dialect.spinnerLineVisible(row);
}

bool TerminalScreenReader::screenAsks(const QString &screen) const
{
    // The input box is left out so that a question typed there by the person is not taken for the
    // CLI's own.
    return m_screenAttention.detect(m_dialect.withoutComposer(screen),
                                    [this](const QString &row) { return isStatusRow(row); });
}

TerminalAttention::ScreenMark::Change TerminalScreenReader::rowsChangedSinceTailMark()
{
    TerminalSession *session = m_pane.session();
    // With no rows to compare, each chunk counts as a full change, so the tail is still tested.
    if (!session)
        return TerminalAttention::ScreenMark::Change::BeyondStatus;
    return m_tailMark.compare(m_screenRows.read(session->surface()),
                              [this](const QString &row) { return isStatusRow(row); });
}

void TerminalScreenReader::requestReading()
{
    // With a last reading at 1000 ms, a request at 1100 sets a timer for the remaining 150 ms. A
    // further request at 1200 finds it set and only leaves its flags for the reading at 1250.
    const Milliseconds sinceReading = now() - m_lastReadingAt;
    if (sinceReading >= readingInterval) {
        // The reading runs inside the caller's own call, so the pane may be called back before
        // `outputTaken` or `titleTaken` returns.
        readOutput();
        return;
    }
    // A spinner's frame sets no timer: a later output reads it, and the tick samples the screen
    // meanwhile.
    if (m_readingScheduled || !(m_tailUnread || m_titleDue))
        return;
    m_readingScheduled = true;
    m_pane.after(readingInterval - sinceReading, [this] {
        m_readingScheduled = false;
        readOutput();
    });
}

void TerminalScreenReader::readOutput()
{
    m_lastReadingAt = now();
    // The flag is cleared even when the mark is already up, so the pending test is dropped, not
    // postponed.
    if (std::exchange(m_tailUnread, false) && !m_needsAttention) {
        // The mark moves to the rows tested, for the output after them.
        rowsChangedSinceTailMark();
        ++m_tailTests;
        if (TerminalAttention::detect(outputTail()))
            setNeedsAttention(true, TerminalAttention::AttentionSource::Heuristic);
    }
    // Both title flags are cleared before the pane is called, so a title that arrives during the
    // call stays marked for the next reading.
    m_titleDue = false;
    if (std::exchange(m_titleUnread, false))
        m_pane.titleRead();
}

// --- the attention mark ---

void TerminalScreenReader::setNeedsAttention(bool on, TerminalAttention::AttentionSource source)
{
    using Source = TerminalAttention::AttentionSource;
    if (on && source == Source::External && m_launchedApprovalMode == QStringLiteral("auto"))
        return;
    if (on) {
        // An outside source sticks: a heuristic raise after it does not replace it, while an
        // outside raise replaces a heuristic one. `retractIfStale` depends on this when it judges
        // the screen.
        if (m_needsAttention)
            m_attentionSource
                = (m_attentionSource == Source::External || source == Source::External)
                ? Source::External
                : source;
        else
            m_attentionSource = source;
        // Read before the early return below, so a repeated raise refreshes the need although the
        // pane is not told again.
        m_attentionNeed = readNeed();
    }
    if (m_needsAttention == on)
        return;
    m_needsAttention = on;
    if (!on) {
        // Were the old text kept, the next test could find the same question in it and raise the
        // mark again.
        m_outputTail.clear();
        m_tailMark.reset();
    }
    m_pane.attentionChanged(on);
}

bool TerminalScreenReader::asksHuman() const
{
    if (m_signIn.signedOut())
        return true;
    const auto screen = screenText();
    return screen && screenAsks(*screen);
}

void TerminalScreenReader::markIfAsked(bool asked)
{
    if (asked && !m_needsAttention) {
        setNeedsAttention(true, TerminalAttention::AttentionSource::Heuristic);
    } else if (m_needsAttention) {
        // A trust question answered may give way to a sign-in: the owner hears the new need.
        if (const TerminalAttention::Need need = readNeed(); need != m_attentionNeed) {
            // The call carries only a bool, so the new need is stored first for a pane that looks
            // it up from there.
            m_attentionNeed = need;
            m_pane.attentionChanged(true);
        }
    }
}

TerminalAttention::Need TerminalScreenReader::readNeed() const
{
    // Being signed out outranks whatever question the screen shows.
    if (signedOut())
        return TerminalAttention::Need::SignIn;
    const auto screen = screenText();
    return screen ? TerminalAttention::need(m_dialect.withoutComposer(*screen))
                  : TerminalAttention::Need::Answer;
}

void TerminalScreenReader::retractIfStale()
{
    if (!m_needsAttention)
        return;
    if (!m_dialect.heuristicAttention()) {
        setNeedsAttention(false, TerminalAttention::AttentionSource::Heuristic);
        return;
    }
    // Without a screen nothing shows that the question is gone, so the mark stays.
    const auto screen = screenText();
    if (!screen || m_attentionSource == TerminalAttention::AttentionSource::External
        || m_signIn.signedOut())
        return;
    // One sign is enough: a spinning title takes the mark down even if the old question is still
    // on the screen. The attention test comes last and runs only when the other two find no work.
    const bool stale = m_dialect.titleShowsSpinner(m_pane.title())
        || m_dialect.screenWork(*screen) == WorkOpinion::Working || !screenAsks(*screen);
    if (!stale)
        return;
    m_pane.diag(QStringLiteral(" attention flag retracted \u2014 no prompt on screen"));
    setNeedsAttention(false, TerminalAttention::AttentionSource::Heuristic);
}

// --- the sign-in ---

void TerminalScreenReader::recheckSignInAtPrompt(Milliseconds t, Milliseconds lastOutputAt)
{
    if (!signedOut())
        return;
    // The first recheck has no wait. After one at 20000 ms, a call at 30000 is too early, and one
    // at 36000 goes on only if output came after 20000.
    if (m_signInRecheckedAt
        && (t - *m_signInRecheckedAt < signInRecheckEvery || lastOutputAt <= *m_signInRecheckedAt))
        return;
    const auto screen = screenText();
    if (!screen || screenAsks(*screen) || !promptShown())
        return;
    // Stamped only once the prompt was found, so a look that failed above does not use up the
    // interval.
    m_signInRecheckedAt = t;
    m_pane.diag(QStringLiteral(" signed out, yet at its prompt \u2014 asking its sign-in again"));
    m_signIn.recheck();
}
