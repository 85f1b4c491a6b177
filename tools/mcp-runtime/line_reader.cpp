/*
 * Cuts a byte stream into lines chunk by chunk, keeping an unfinished line between calls until its
 * line feed comes or finish() ends it; once a line outgrows the cap, its bytes are passed along
 * instead of kept.
 */
#include "line_reader.h"

#include <cstring>
#include <utility>

LineReader::LineReader(qsizetype maxLineBytes, Line line, Passing passing)
    : m_maxLineBytes(maxLineBytes)
    , m_line(std::move(line))
    , m_passing(std::move(passing))
{ }

void LineReader::append(const char *bytes, qsizetype count)
{
    // Each byte is looked at once: only the new bytes are searched for a line feed.
    const char *end = bytes + count;
    while (bytes < end) {
        const char *feed = static_cast<const char *>(std::memchr(bytes, '\n', size_t(end - bytes)));
        const char *stop = feed ? feed : end;
        if (m_dropping) {
            if (m_passing)
                m_passing(bytes, stop - bytes);
        } else {
            m_pending.append(bytes, stop - bytes);
            // The cap is checked after the append: with a cap of 4, "abcd" is kept and "abcde"
            // goes over. `passing` gets the gathered bytes first, so the line's later pieces
            // follow in order.
            if (m_pending.size() > m_maxLineBytes) {
                if (m_passing)
                    m_passing(m_pending.constData(), m_pending.size());
                m_pending.clear();
                m_pending.squeeze();
                m_dropping = true;
            }
        }
        if (!feed)
            return;
        if (m_dropping)
            m_line({}, true);
        else
            m_line(std::exchange(m_pending, {}), false);
        m_dropping = false;
        bytes = feed + 1;
    }
}

void LineReader::finish()
{
    if (m_dropping)
        m_line({}, true);
    else if (!m_pending.isEmpty())
        m_line(std::exchange(m_pending, {}), false);
    m_pending.clear();
    m_dropping = false;
}
