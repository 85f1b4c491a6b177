#pragma once

#include <QByteArray>

#include <functional>

// Splits a byte stream into lines of at most `maxLineBytes` (the line feed aside). A longer line
// is never held whole: its bytes are shown to `passing` as they go by and dropped, and it is
// reported once as overlong when it ends.
class LineReader
{
public:
    // A line, or none with `overlong` true for a line past the cap.
    using Line = std::function<void(const QByteArray &line, bool overlong)>;
    // Every byte of an overlong line, in order, in pieces, before it is reported.
    using Passing = std::function<void(const char *bytes, qsizetype count)>;

    LineReader(qsizetype maxLineBytes, Line line, Passing passing = {});

    // Bytes as read; every line they end is handed on at once.
    void append(const char *bytes, qsizetype count);
    // The stream ended: a last line without a line feed is handed on too.
    void finish();

private:
    const qsizetype m_maxLineBytes;
    const Line m_line;
    const Passing m_passing;
    QByteArray m_pending;
    bool m_dropping = false; // inside an overlong line, until its line feed
};
