#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

// The look of a cell: colours as libvterm's VTermColor (bit for bit) and packed attributes.
struct ScreenPen
{
    enum Attribute : uint32_t {
        Bold = 1 << 0,
        Italic = 1 << 1,
        Blink = 1 << 2,
        Reverse = 1 << 3,
        Strike = 1 << 4,
        Protected = 1 << 5,
        DoubleWidthLine = 1 << 6,
        // Dim (SGR 2).
        Faint = 1 << 15,
        // Concealed (SGR 8): kept, but drawn as blanks.
        Concealed = 1 << 16,
    };
    static constexpr int underlineShift = 7; // two bits: off, single, double, curly
    static constexpr int doubleHeightShift = 9; // two bits: none, top, bottom
    static constexpr int fontShift = 11; // four bits

    uint32_t foreground = 0;
    uint32_t background = 0;
    uint32_t attributes = 0;

    bool has(Attribute attribute) const { return (attributes & attribute) != 0; }
    int underline() const { return (attributes >> underlineShift) & 3; }
    bool operator==(const ScreenPen &) const = default;
};

// Lines scrolled off the top of a screen, oldest first, each kept as its text plus runs of
// equal pens, and bounded both by a number of lines and by the bytes they take.
class TerminalScrollback
{
public:
    struct Run
    {
        uint16_t cells = 0;
        ScreenPen pen;
    };
    struct Line
    {
        // One entry per cell: its characters, U+0000 for a blank, nothing for the right half
        // of a wide character.
        QString text;
        // Where each cell's characters end in `text`; empty when every cell is one unit.
        std::vector<uint16_t> cellEnds;
        std::vector<Run> runs;
        int cells = 0;
        // The line went on in the next one by itself (an automatic wrap, not a line feed).
        bool wraps = false;

        // What the line takes in memory, counted once when it is kept.
        qsizetype bytes() const;
        // The characters of a cell and where they start.
        QStringView cellText(int cell) const;
    };

    TerminalScrollback(int lineLimit, qsizetype byteLimit);

    // A new line is filled in place: `openLine` gives it with `units` of text still to be
    // written and nothing else, and `closeLine` keeps it as the newest, letting go of the oldest
    // past the bounds. A scrollback at its line limit gives the oldest line's place, its storage
    // kept, so a full scrollback takes new lines without allocating or moving one. Nothing else
    // is called between the two.
    Line &openLine(qsizetype units = 0);
    void closeLine();
    // Lets go of every line (CSI 3 J); the count of lines pushed stays.
    void clear();
    int size() const { return m_count; }
    const Line &line(int index) const { return m_ring[slot(index)].line; }
    qsizetype bytes() const { return m_bytes; }
    int lineLimit() const { return m_lineLimit; }
    // Lines ever pushed, the ones let go included: the newest line's number in the whole output
    // is this less one, whatever the bounds dropped before it.
    quint64 pushedLines() const { return m_pushed; }

private:
    struct Kept
    {
        Line line;
        qsizetype bytes = 0;
    };
    // The ring's place of the line at `index`, oldest first.
    size_t slot(int index) const
    {
        const size_t at = m_head + static_cast<size_t>(index);
        return at >= m_ring.size() ? at - m_ring.size() : at;
    }
    void dropOldest();

    // The lines in a ring: `m_count` of them from `m_head` on; the places past them hold
    // nothing (their storage was let go with the line).
    std::vector<Kept> m_ring;
    size_t m_head = 0;
    int m_count = 0;
    int m_lineLimit;
    qsizetype m_byteLimit;
    qsizetype m_bytes = 0;
    quint64 m_pushed = 0;
};
