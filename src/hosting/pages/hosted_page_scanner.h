#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Finds where an agent-built page or style sheet refers to other files or sites, in one forward
// pass over its bytes with no document tree: every position is a byte offset into those bytes,
// so a transformer can splice replacements in without re-encoding the page. Nothing fails;
// malformed markup is read as far as it goes. Pure; any thread.
namespace HostedPageScanner {

// A half-open range of byte offsets [start, end).
struct ByteRange
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype length() const { return end - start; }
    bool operator==(const ByteRange &) const = default;
};

struct Reference
{
    // Where the address stands: an attribute of a tag (both lower-cased), or style-sheet text.
    struct Kind
    {
        bool css = false;
        QString tag;
        QString attribute;

        static Kind ofAttribute(const QString &tag, const QString &attribute)
        {
            return Kind {.css = false, .tag = tag, .attribute = attribute};
        }
        static Kind ofCss() { return Kind {.css = true, .tag = {}, .attribute = {}}; }
        bool isAttribute(QStringView t, QStringView a) const
        {
            return !css && tag == t && attribute == a;
        }
        bool operator==(const Kind &) const = default;
    };

    Kind kind;
    // The raw bytes of the address (inside the quotes of a quoted value).
    ByteRange range;
    // The address as the page means it: decoded (repaired), trimmed, entity-decoded where the
    // rules say so.
    QString value;
    // The quote of the attribute value that holds it; none when unquoted or outside attributes.
    std::optional<char> quote;

    bool operator==(const Reference &) const = default;
};

struct Frame
{
    ByteRange range;
    QString src;
    bool operator==(const Frame &) const = default;
};

struct Scan
{
    QList<Reference> references;
    QList<ByteRange> baseTags;
    int forms = 0;
    int fileInputs = 0;
    QList<Frame> frames;
    QList<ByteRange> scripts;

    bool operator==(const Scan &) const = default;
};

// The HTML scan of a whole page.
Scan scan(const QByteArray &bytes);

// The style-sheet references of [start, end) of the bytes, each carrying the given quote.
QList<Reference> cssReferences(const QByteArray &bytes, qsizetype start, qsizetype end,
                               std::optional<char> quote);

// The lower-cased scheme-and-host origins a script calls, once each in text order; none unless
// the text holds a network-call marker.
QStringList networkOrigins(const QString &scriptText);

// The few entities a page's addresses use ("&quot;" ... "&amp;", "&amp;" last).
QString decodeEntities(const QString &text);

// A replacement value made safe inside an attribute with the given quote (none: unquoted).
QString escapeForAttribute(const QString &text, std::optional<char> quote);

} // namespace HostedPageScanner
