#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>
#include <utility>

// When a pane's reader wakes the thread that owns the pane for the bytes it read. Bytes read
// after the terminal had been quiet for the quiet spell wake it at once (a key's echo, a prompt);
// bytes that follow others closely wait until `batchBytes` are held, or until the terminal has
// nothing more to read and the wake gap has passed since the first of them, so a flood arrives
// in batches and its tail a moment after the flood stopped. A woken owner is not woken again
// before it has emptied the inbox; and the reader hands a buffer over once it has no room left
// for a whole read. Times are handed in, so the rule needs no clock. Kept in the header: the
// reader asks it on every read.
class PtyHandover
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr qsizetype batchBytes = 64 * 1024;
    static constexpr std::chrono::microseconds defaultQuietSpell {1000};
    // The least the reader asks of one read: the terminal gives about 4 KiB a read (the
    // kernel's line buffer), somewhat more after a wait, and a read that asks less than it has
    // is cut short and costs one more.
    static constexpr qsizetype fullReadBytes = 8 * 1024;

    // Whether the reader hands its buffer over, with `space` bytes left in it, before it reads
    // again: when a read could not get what the terminal gives at once.
    static constexpr bool handsOverAt(qsizetype space) { return space < fullReadBytes; }

    // At `started` the terminal counts as quiet for a spell already: the first output goes at
    // once.
    PtyHandover(std::chrono::microseconds wakeGap, std::chrono::microseconds quietSpell,
                Clock::time_point started)
        : m_wakeGap(wakeGap)
        , m_quietSpell(quietSpell)
        , m_emptySince(started - quietSpell)
    { }

    // Bytes were read at `now`; the inbox holds `held` bytes with them. True: wake the owner.
    bool read(qsizetype held, Clock::time_point now)
    {
        const bool afterQuiet = m_emptySince && now - *m_emptySince >= m_quietSpell;
        m_emptySince.reset();
        if (m_woken)
            return false;
        if (!m_waiting) {
            m_waiting = true;
            m_waitingSince = now;
        }
        if (!afterQuiet && held < batchBytes)
            return false;
        m_woken = true;
        m_waiting = false;
        return true;
    }

    struct Empty
    {
        bool wake = false; // the wake gap is up: wake the owner now
        std::optional<Clock::duration> left; // until it is up; nothing when no bytes wait for it
    };
    // The terminal had nothing to read at `now`.
    Empty empty(Clock::time_point now)
    {
        if (!m_emptySince)
            m_emptySince = now;
        if (m_woken || !m_waiting)
            return {};
        const Clock::duration left = m_waitingSince + m_wakeGap - now;
        if (left > Clock::duration::zero())
            return {.left = left};
        m_woken = true;
        m_waiting = false;
        return {.wake = true};
    }

    // The owner emptied the inbox. What the reader holds besides (`stillHeld` bytes, read while
    // the owner was woken and not handed over yet) waits for the gap from `now`.
    void taken(Clock::time_point now, qsizetype stillHeld = 0)
    {
        m_woken = false;
        m_waiting = stillHeld > 0;
        m_waitingSince = now;
    }
    // The terminal ended. True: wake the owner.
    bool ended()
    {
        m_waiting = false;
        return !std::exchange(m_woken, true);
    }

private:
    std::chrono::microseconds m_wakeGap;
    std::chrono::microseconds m_quietSpell;
    bool m_woken = false; // the owner was woken and has not emptied the inbox since
    bool m_waiting = false; // bytes wait that the owner was not woken for
    Clock::time_point m_waitingSince; // when the first of them was read
    std::optional<Clock::time_point> m_emptySince; // the terminal has had nothing to read since
};
