#pragma once

#include "agents/terminal/terminal_screen_dialect.h"
#include "tallowin_kit/clock.h"

#include <memory>
#include <optional>

// The screen's opinion of a CLI's turn over time. Fed the screen's text at `now`, it keeps the
// last opinion for a while, lets an idle screen right after work count only once it stays idle,
// tells the work a stopped turn still shows from a new turn's, and times how long an idle CLI
// has been waiting on a background task. A value: no pane, no pty, no timers.
class TerminalWorkReading
{
public:
    using Milliseconds = TallowinKit::Milliseconds;

    // How long a sampled opinion holds.
    static constexpr Milliseconds evidenceTTL {12000};
    // How long an idle screen must stay idle after fresh work before it counts.
    static constexpr Milliseconds idleDebounce {4000};
    // The longest a background task keeps an idle CLI working.
    static constexpr Milliseconds backgroundWaitCap {1200000};
    // How long after a stop the work a CLI shows is still the stopped turn's: as long as a
    // reading of it holds, so what shows work past it was drawn after the stop.
    static constexpr Milliseconds stopTakenWithin = evidenceTTL;

    explicit TerminalWorkReading(std::shared_ptr<const TerminalScreenDialect> dialect);

    void sample(Milliseconds now, const QString &screen);
    // The last opinion while it is fresh; none for a CLI whose screen is not read.
    WorkOpinion opinion(Milliseconds now) const;
    // An idle CLI shows a background task, for at most the cap since it was first seen so, and
    // not after a stop until a new turn: the person ended the work, and a shell the CLI still
    // lists keeps no turn open (every CLI's row reads alike after a stop).
    bool awaitingBackgroundTask(Milliseconds now);
    // The person stopped the turn at `now`: its work is over, so the first idle screen after it
    // counts at once. Until the CLI shows it took the stop (an idle screen, or `stopTaken`), for
    // at most stopTakenWithin, the work it still shows is the stopped turn's, drawn before it
    // read the stop or read before its redraw was.
    void stop(Milliseconds now);
    // The CLI showed it took the stop some other way (its title reads idle).
    void stopTaken() { m_stoppedAt.reset(); }
    // A turn was given: what the CLI shows from now on is its work.
    void turnGiven()
    {
        stopTaken();
        m_stoppedTurnEnded = false;
    }
    // A stop the CLI has not shown it took, at `now`.
    bool stopUntaken(Milliseconds now) const;
    // When the current opinion was formed.
    Milliseconds opinionAt() const { return m_opinionAt; }

private:
    std::shared_ptr<const TerminalScreenDialect> m_dialect;
    WorkOpinion m_opinion = WorkOpinion::None;
    Milliseconds m_opinionAt;
    std::optional<Milliseconds> m_pendingIdleSince;
    bool m_backgroundTaskSeen = false;
    Milliseconds m_backgroundTaskSampledAt;
    std::optional<Milliseconds> m_backgroundWaitSince;
    std::optional<Milliseconds> m_stoppedAt;
    // The person stopped the last turn: no background task holds it open.
    bool m_stoppedTurnEnded = false;
};
