#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstdint>

// Terminal output of the kinds agent CLIs print, generated from a seed: the pane benchmarks
// and the screen comparison test feed them. Every generator returns at least `bytes` bytes
// made of whole pieces, with lines ended by CR LF.
namespace TerminalStreams {

class Random
{
public:
    explicit Random(uint64_t seed)
        : m_state(seed ? seed : 0x9E3779B97F4A7C15ULL)
    { }
    uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    int below(int bound) { return static_cast<int>(next() % static_cast<uint64_t>(bound)); }

private:
    uint64_t m_state;
};

// For the comparisons with libvterm: whether a cut at `at` falls before a byte from 0x80, or
// after one since the last control. libvterm takes text that begins a read with ASCII to the
// character set's decoder and text that begins with a byte from 0x80 to UTF-8's own, so a
// character cut after plain text draws as two invalid ones there, a combining mark cut from a
// glyph in the last column stands alone, an unfinished character the next read does not finish
// is lost, and text that UTF-8's decoder took on in one read goes to another set's decoder after
// a cut; the pane draws them all as in one read.
inline bool cutsACharacter(const QByteArray &bytes, qsizetype at)
{
    for (qsizetype i = at; i >= 0; --i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c >= 0x80)
            return true;
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return false;
}

// For the comparisons with libvterm: the output as libvterm must read it to draw what the pane
// draws where a character is left unfinished. As xterm, the pane ends such a character at the
// next byte that is no text (a control, an escape, a NUL or a delete) and draws it as U+FFFD
// there; libvterm keeps it open across the control, to go on in the text after. The character
// is handed over so ended. The parser's states are the pane's (and libvterm's): text is read
// only between sequences. A character that the last piece leaves unfinished is held until the
// next piece tells how it goes on.
class UnfinishedCharacters
{
public:
    QByteArray take(const QByteArray &bytes)
    {
        QByteArray out;
        for (const char byte : bytes) {
            const auto c = static_cast<unsigned char>(byte);
            if (m_at == At::Ground && c >= 0x20 && c != 0x7F) {
                text(c, out);
                continue;
            }
            if (m_at == At::Ground && !m_held.isEmpty()) {
                out += "\xef\xbf\xbd";
                m_held.clear();
                m_remaining = 0;
            }
            out += byte;
            m_at = step(m_at, c);
        }
        return out;
    }

private:
    enum class At {
        Ground,
        Escape,
        CsiLeader,
        CsiArguments,
        CsiIntermediate,
        String,
        StringEscape
    };

    void text(unsigned char c, QByteArray &out)
    {
        if (c >= 0x80 && c < 0xC0 && !m_held.isEmpty()) {
            m_held += static_cast<char>(c);
            if (--m_remaining == 0) {
                out += m_held;
                m_held.clear();
            }
            return;
        }
        if (c >= 0xFE || (c >= 0x80 && c < 0xC0)) {
            // Drawn alone; a character in progress stays in progress.
            out += static_cast<char>(c);
            return;
        }
        out += m_held;
        m_held.clear();
        m_remaining = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            return;
        }
        m_held = QByteArray(1, static_cast<char>(c));
        m_remaining = c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : c < 0xFC ? 4 : 5;
    }

    static At step(At at, unsigned char c)
    {
        if (c == 0x00 || c == 0x7F)
            return at;
        if (c == 0x18 || c == 0x1A)
            return At::Ground;
        if (c == 0x1B)
            return at == At::String ? At::StringEscape : At::Escape;
        if (c < 0x20 && !(c == 0x07 && at == At::String))
            return at;
        switch (at) {
        case At::Ground:
            return At::Ground;
        case At::StringEscape:
            if (c == '\\')
                return At::Ground;
            [[fallthrough]];
        case At::Escape:
            if (c == '[')
                return At::CsiLeader;
            if (c == ']' || c == 'P')
                return At::String;
            return c < 0x30 || c >= 0x7F ? At::Escape : At::Ground;
        case At::CsiLeader:
            if (c >= 0x3C && c <= 0x3F)
                return At::CsiLeader;
            [[fallthrough]];
        case At::CsiArguments:
            if ((c >= '0' && c <= '9') || c == ';' || c == ':')
                return At::CsiArguments;
            [[fallthrough]];
        case At::CsiIntermediate:
            return c >= 0x20 && c <= 0x2F ? At::CsiIntermediate : At::Ground;
        case At::String:
            return c == 0x07 ? At::Ground : At::String;
        }
        return at;
    }

    At m_at = At::Ground;
    QByteArray m_held;
    int m_remaining = 0;
};

inline QByteArray number(int n)
{
    return QByteArray::number(n);
}

// What `base64` prints: lines of 76 characters.
inline QByteArray base64Text(qint64 bytes, uint64_t seed = 1)
{
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Random random(seed);
    QByteArray out;
    out.reserve(bytes + 80);
    while (out.size() < bytes) {
        for (int i = 0; i < 76; ++i)
            out += alphabet[random.below(64)];
        out += "\r\n";
    }
    return out;
}

// What `ls --color=always -lR` prints: folder headers, totals, and coloured entries.
inline QByteArray colouredListing(qint64 bytes, uint64_t seed = 2)
{
    static const char *const names[]
        = {"bin", "share",    "locale",   "doc",   "man1",    "python3.11", "include",  "x86_64",
           "lib", "zoneinfo", "terminfo", "icons", "hicolor", "apps",       "README.md"};
    Random random(seed);
    QByteArray out;
    out.reserve(bytes + 200);
    int folder = 0;
    while (out.size() < bytes) {
        out += "/usr/share/" + QByteArray(names[folder % 15]) + "/" + number(folder) + ":\r\n";
        out += "total " + number(random.below(9000)) + "\r\n";
        const int entries = 4 + random.below(30);
        for (int e = 0; e < entries; ++e) {
            const QByteArray name = QByteArray(names[random.below(15)]) + "-" + number(e);
            const QByteArray size = number(random.below(99999)).rightJustified(6);
            switch (random.below(4)) {
            case 0:
                out += "drwxr-xr-x  2 root root " + size + " Mar 14 09:26 \x1b[0m\x1b[01;34m" + name
                    + "\x1b[0m\r\n";
                break;
            case 1:
                out += "lrwxrwxrwx  1 root root " + size + " Jan  3  2023 \x1b[01;36m" + name
                    + "\x1b[0m -> \x1b[01;32m../lib/" + name + "\x1b[0m\r\n";
                break;
            case 2:
                out += "-rwxr-xr-x  1 root root " + size + " Feb 28 17:05 \x1b[01;32m" + name
                    + "\x1b[0m\r\n";
                break;
            default:
                out += "-rw-r--r--  1 root root " + size + " Nov 11  2022 " + name + ".txt\r\n";
                break;
            }
        }
        out += "\r\n";
        ++folder;
    }
    return out;
}

// A full-screen interface redrawing itself: the alternate screen, cursor addressing, 256 and
// true colours, a scrolling region in the middle, a status line and a spinner.
inline QByteArray tuiRedraws(qint64 bytes, int rows, int columns, uint64_t seed = 3)
{
    static const char *const spinner[] = {"\xe2\xa0\x8b", "\xe2\xa0\x99", "\xe2\xa0\xb9",
                                          "\xe2\xa0\xb8", "\xe2\xa0\xbc", "\xe2\xa0\xb4"};
    Random random(seed);
    QByteArray out = "\x1b[?1049h\x1b[H\x1b[2J";
    out.reserve(bytes + 4096);
    const int regionTop = 3;
    const int regionBottom = std::max(regionTop + 1, rows - 3);
    for (int frame = 0; out.size() < bytes; ++frame) {
        out += "\x1b[?25l\x1b[1;1H\x1b[48;5;236m\x1b[38;5;250m "
            + QByteArray("Session ").append(number(frame))
            + " \xe2\x94\x82 model sonnet\x1b[K\x1b[0m";
        // New lines enter the region at its bottom and push it up.
        out += "\x1b[" + number(regionTop) + ";" + number(regionBottom) + "r";
        out += "\x1b[" + number(regionBottom) + ";1H";
        const int lines = 1 + random.below(3);
        for (int l = 0; l < lines; ++l) {
            out += "\r\n\x1b[38;5;" + number(16 + random.below(216)) + "m\xe2\x8f\xba\x1b[0m ";
            const int words = 3 + random.below(12);
            for (int w = 0; w < words; ++w)
                out += "\x1b[38;2;" + number(random.below(256)) + ";" + number(random.below(256))
                    + ";200mword" + number(w) + "\x1b[0m ";
        }
        if (frame % 7 == 0) {
            out += "\x1b[" + number(regionTop) + ";1H\x1b[M"; // a line deleted, one scrolls in
            out += "\x1b[" + number(regionTop + 1) + ";1H\x1b[2L";
        }
        out += "\x1b[r";
        // A full repaint of the bottom panel now and then.
        if (frame % 5 == 0) {
            for (int r = regionBottom + 1; r <= rows; ++r) {
                out += "\x1b[" + number(r) + ";1H\x1b[48;5;" + number(232 + r % 20) + "m";
                out += QByteArray(std::max(0, columns / 2), ' ');
                out += "\x1b[0m\x1b[K";
            }
        }
        out += "\x1b[" + number(rows) + ";2H\x1b[1;33m" + QByteArray(spinner[frame % 6])
            + "\x1b[0m Working\xe2\x80\xa6 (" + number(frame % 90) + "s \xc2\xb7 \xe2\x86\x91 "
            + number(frame) + " tokens)\x1b[K";
        out += "\x1b[" + number(regionBottom + 1) + ";3H\x1b[?25h";
    }
    return out;
}

// A coloured build log.
inline QByteArray colouredLog(qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + 200);
    for (int i = 0; out.size() < bytes; ++i)
        out += "\x1b[38;5;" + number(16 + i % 200) + "m" + number(i)
            + "\x1b[0m compiling src/agents/terminal/pane_" + number(i % 97)
            + ".cpp \xe2\x9c\x93 ok \xe2\x80\xa6 done\r\n";
    return out;
}

// A long line of a build log in 20 colours, ending in a line break: what fills a pane's
// scrollback in the memory measurements.
inline QByteArray colouredLongLine()
{
    QByteArray line;
    for (int part = 0; part < 20; ++part)
        line += "\x1b[38;5;" + QByteArray::number(17 + part * 11) + "m"
            + QByteArray("compiled module ")
                  .append(QByteArray::number(part))
                  .leftJustified(10, '.');
    return line + "\x1b[0m\r\n";
}

} // namespace TerminalStreams
