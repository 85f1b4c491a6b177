/*
 * Collects cleaned terminal output in a bounded buffer and searches all of it after each chunk for
 * a percentage behind a middle dot. The percentage decides whether there is a sample; the model
 * name comes from a second, independent search and may be absent.
 */
#include "agents/terminal/cursor_usage_parser.h"

#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace {

// "·" is U+00B7; the expressions are shared by every parser.
const QRegularExpression &cursorPercentExpression()
{
    // One to three digits must follow the dot directly, apart from blanks: "· 23.5%" captures
    // 23.5, while "· 1234%" does not match.
    static const QRegularExpression expression(
        QStringLiteral("\u00B7\\s*([0-9]{1,3}(?:\\.[0-9]+)?)\\s*%"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression &cursorModelExpression()
{
    // Captures up to four words joined by single blanks. With five words before the dot, as in "a
    // b c d e · 5%", the capture is "b c d e".
    static const QRegularExpression expression(
        QStringLiteral("([A-Za-z0-9][\\w.+-]*(?:[ \\t][\\w.+-]+){0,3})[ \\t]*\u00B7\\s*[0-9]{1,3}"
                       "(?:\\.[0-9]+)?\\s*%"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// Walks through to the final match because newer output stands later in the buffer.
std::optional<QString> lastCapture(const QRegularExpression &expression, const QString &text)
{
    if (!expression.isValid())
        return std::nullopt;
    std::optional<QString> last;
    auto matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        last = match.hasCaptured(1) ? std::optional<QString>(match.captured(1)) : std::nullopt;
    }
    return last;
}

} // namespace

std::optional<CursorUsageSample> CursorUsageParser::consume(const QString &chunk)
{
    // Searching the joined buffer rather than the chunk lets a readout split over two chunks
    // match.
    m_buffer += TerminalText::cleanTerminalChunk(chunk);
    if (m_buffer.size() > bufferLimit)
        m_buffer = TerminalText::tail(m_buffer, bufferLimit);
    // An old readout still in the buffer is returned again for chunks that bring no new one.
    const auto percent = contextPercent(m_buffer);
    if (!percent)
        return std::nullopt;
    return CursorUsageSample {*percent, modelName(m_buffer)};
}

std::optional<double> CursorUsageParser::contextPercent(const QString &text)
{
    const auto captured = lastCapture(cursorPercentExpression(), text);
    if (!captured)
        return std::nullopt;
    bool ok = false;
    const double value = captured->toDouble(&ok);
    // Three digits allow values up to 999. An out-of-range last readout yields nothing; an earlier
    // valid one is not used instead.
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

std::optional<QString> CursorUsageParser::modelName(const QString &text)
{
    auto captured = lastCapture(cursorModelExpression(), text);
    if (!captured)
        return std::nullopt;
    QString name = *captured;
    while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
        name.chop(1);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
