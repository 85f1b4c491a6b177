#pragma once

#include <QByteArray>

#include <functional>

// Splits a byte stream into lines of at most `maxLineBytes` (the line feed aside). A longer line
// is never held whole: it is reported once as overlong and its bytes are dropped up to its end.
class LineReader
{
public:
    // A line, or none with `overlong` true for a line past the cap.
    using Line = std::function<void(const QByteArray &line, bool overlong)>;

    LineReader(qsizetype maxLineBytes, Line line);

    // Bytes as read; every line they end is handed on at once.
    void append(const char *bytes, qsizetype count);
    // The stream ended: a last line without a line feed is handed on too.
    void finish();

private:
    const qsizetype m_maxLineBytes;
    const Line m_line;
    QByteArray m_pending;
    bool m_dropping = false; // inside an overlong line, until its line feed
};
