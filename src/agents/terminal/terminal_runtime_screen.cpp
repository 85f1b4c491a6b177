// Working state from the title and the screen, the background-task wait and the stall reading.
#include "agents/terminal/terminal_runtime.h"

#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace TerminalScreenReading {

// One character from the Unicode Braille Patterns block (U+2800 to U+28FF) anywhere in the title
// is enough. The range is closed, so both end points count.
bool titleShowsSpinner(const QString &title)
{
    for (const char32_t c : title.toUcs4()) {
        if (c >= 0x2800 && c <= 0x28FF)
            return true;
    }
    return false;
}

// Only "Action Required" reads as Idle, and it is tested first, so a title carrying both that text
// and a spinner is Idle. A title with neither gives None, which claims nothing about the turn.
WorkOpinion codexTitleOpinion(TerminalProfile profile, const QString &title)
{
    if (profile != TerminalProfile::Codex)
        return WorkOpinion::None;
    if (title.contains(QLatin1String("Action Required")))
        return WorkOpinion::Idle;
    return titleShowsSpinner(title) ? WorkOpinion::Working : WorkOpinion::None;
}

namespace {
bool blockingPromptIn(const QString &screen)
{
    // Whitespace is removed so that a prompt wrapped over several rows still matches as one run of
    // text.
    return TerminalStallDiagnosis::promptLabel(
               TerminalText::removingWhitespace(TerminalText::tail(screen, 4000)))
        .has_value();
}
} // namespace

// The order of the tests decides mixed screens. For Claude a token status outranks a blocking
// prompt, which outranks the interrupt hint and the spinner line; the bare input mark comes last,
// because a screen showing both the hint and the mark must read as Working.
WorkOpinion screenWorkReading(TerminalProfile profile, const QString &screen)
{
    using namespace ScreenParsers;
    if (profile == TerminalProfile::Claude) {
        if (parenthesisedTokenStatus(screen) || trailingTokenStatus(screen))
            return WorkOpinion::Working;
        if (blockingPromptIn(screen))
            return WorkOpinion::Idle;
        if (TerminalText::removingWhitespace(screen).contains(QLatin1String("esctointerrupt")))
            return WorkOpinion::Working;
        if (claudeSpinnerLineVisible(screen))
            return WorkOpinion::Working;
        if (screen.contains(QStringLiteral("\u276F")))
            return WorkOpinion::Idle;
        return WorkOpinion::None;
    }
    if (profile == TerminalProfile::Cursor) {
        if (cursorWorkingVerb(screen))
            return WorkOpinion::Working;
        if (blockingPromptIn(screen) || cursorInputPromptVisible(screen))
            return WorkOpinion::Idle;
    }
    return WorkOpinion::None;
}

bool backgroundTaskVisible(TerminalProfile profile, const QString &screen)
{
    if (profile == TerminalProfile::Cursor) {
        // The pattern must fill the whole trimmed line: "2 tasks" matches, while "0 tasks" and "2
        // tasks left" do not.
        static const QRegularExpression taskLine(QStringLiteral("^[1-9][0-9]* tasks?$"));
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]"));
        for (const QString &line : TerminalText::tail(screen, 600).split(breaks)) {
            if (taskLine.match(line.trimmed()).hasMatch())
                return true;
        }
        return false;
    }
    if (profile == TerminalProfile::Claude) {
        // Matched without whitespace: "· 2 shells ·" becomes "·2shells·". The count must follow a
        // middle dot and the word must end at another dot or at the end of the text, so ordinary
        // prose about shells does not match.
        static const QRegularExpression shells(
            QStringLiteral("\u00B7[1-9][0-9]*shells?(\u00B7|$)"));
        return shells.match(TerminalText::removingWhitespace(screen)).hasMatch();
    }
    return false;
}

} // namespace TerminalScreenReading

// Null means there is no view to read, which differs from an empty screen. Each row ends in a line
// break, so line-based readers see rows as lines.
std::optional<QString> TerminalRuntime::screenText() const
{
    if (!m_view)
        return std::nullopt;
    QString text;
    for (const QString &row : m_view->visibleRows())
        text += row + QLatin1Char('\n');
    return text;
}

void TerminalRuntime::sampleScreenWork(Milliseconds t)
{
    if (m_profile != TerminalProfile::Claude && m_profile != TerminalProfile::Cursor)
        return;
    const auto screen = screenText();
    if (!screen)
        return;
    m_backgroundTaskSeen = TerminalScreenReading::backgroundTaskVisible(m_profile, *screen);
    m_backgroundTaskSampledAt = t;
    switch (TerminalScreenReading::screenWorkReading(m_profile, *screen)) {
    case WorkOpinion::Working:
        // A working sample cancels an idle countdown under way; the next idle one starts it
        // afresh.
        m_pendingScreenIdleSince.reset();
        m_screenWorkOpinion = WorkOpinion::Working;
        m_screenWorkSampledAt = t;
        break;
    case WorkOpinion::Idle: {
        // Idle replaces a still fresh Working only after it has been pending for
        // `screenIdleDebounce`, so one idle-looking redraw does not end the turn. Without fresh
        // Working evidence it is accepted at once.
        const bool freshWorking = m_screenWorkOpinion == WorkOpinion::Working
            && t - m_screenWorkSampledAt < screenWorkEvidenceTTL;
        bool turnIdle = !freshWorking;
        if (freshWorking) {
            if (!m_pendingScreenIdleSince)
                m_pendingScreenIdleSince = t;
            else if (t - *m_pendingScreenIdleSince >= screenIdleDebounce)
                turnIdle = true;
        }
        if (turnIdle) {
            m_pendingScreenIdleSince.reset();
            m_screenWorkOpinion = WorkOpinion::Idle;
            m_screenWorkSampledAt = t;
        }
        break;
    }
    case WorkOpinion::None:
        // An unreadable screen keeps the last opinion and its sample time, so that opinion ages
        // out. The refresh below still runs, which lets the expiry show.
        break;
    }
    refreshWorking(t);
}

WorkOpinion TerminalRuntime::freshScreenOpinion(Milliseconds t) const
{
    if (m_profile != TerminalProfile::Claude && m_profile != TerminalProfile::Cursor)
        return WorkOpinion::None;
    return t - m_screenWorkSampledAt < screenWorkEvidenceTTL ? m_screenWorkOpinion
                                                             : WorkOpinion::None;
}

bool TerminalRuntime::awaitingBackgroundTask(Milliseconds t)
{
    // The wait needs a recent sighting of the task and a fresh Idle screen; a screen at work is an
    // ordinary turn.
    const bool holds = m_backgroundTaskSeen && t - m_backgroundTaskSampledAt < screenWorkEvidenceTTL
        && freshScreenOpinion(t) == WorkOpinion::Idle;
    if (!holds) {
        m_backgroundWaitSince.reset();
        return false;
    }
    if (!m_backgroundWaitSince)
        m_backgroundWaitSince = t;
    // Past the cap this turns false but the start time stays, so the same wait cannot begin again
    // until its conditions have lapsed once.
    return t - *m_backgroundWaitSince < backgroundWaitCap;
}

void TerminalRuntime::refreshWorking(Milliseconds t)
{
    const WorkOpinion title = TerminalScreenReading::codexTitleOpinion(m_profile, m_title);
    const bool awaiting = awaitingBackgroundTask(t);
    const WorkOpinion screen = freshScreenOpinion(t);
    // A background wait counts as working although the screen reads Idle, which keeps the turn
    // open.
    const bool working = m_dispatchInFlight || title == WorkOpinion::Working
        || screen == WorkOpinion::Working || awaiting;
    if (working != m_isWorking) {
        std::optional<WorkEndReason> reason;
        if (!working) {
            // LostSight means nothing showed the turn's end: a Codex title that merely loses its
            // spinner ends this way, whereas "Action Required" or a fresh Idle screen gives
            // ObservedIdle.
            if (title == WorkOpinion::Idle)
                reason = WorkEndReason::ObservedIdle;
            else
                reason = screen == WorkOpinion::None ? WorkEndReason::LostSight
                                                     : WorkEndReason::ObservedIdle;
        }
        setWorking(working, reason);
    }
    if (awaiting != m_publishedAwaitingBackgroundTask) {
        m_publishedAwaitingBackgroundTask = awaiting;
        if (onBackgroundTaskChange)
            onBackgroundTaskChange(awaiting);
    }
}

void TerminalRuntime::setTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    // Taken before the title is replaced, so the tick below runs on entering "Action Required" and
    // not on each repeat of it.
    const WorkOpinion before = TerminalScreenReading::codexTitleOpinion(m_profile, m_title);
    if (m_title != trimmed) {
        m_title = trimmed;
        Q_EMIT titleChanged(trimmed);
    }
    m_titleUnread = true;
    requestReading();
    if (m_profile == TerminalProfile::Claude && onActivityDescription) {
        if (const auto label = ScreenParsers::activityLabel(trimmed))
            onActivityDescription(*label);
    }
    if (m_profile == TerminalProfile::Codex && before != WorkOpinion::Idle
        && trimmed.contains(QLatin1String("Action Required")))
        tick();
}

TerminalStallReading TerminalRuntime::stallReading() const
{
    if (m_profile == TerminalProfile::Shell)
        return {};
    // The last argument tells whether any output has arrived since the latest dispatch.
    return TerminalStallDiagnosis::classify(m_profile, screenText(),
                                            m_lastOutputAt > m_lastDispatchAt);
}
