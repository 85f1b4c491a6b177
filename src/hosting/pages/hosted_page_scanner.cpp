/*
 * Walks HTML tag by tag: scan looks for "<", parseStartTag reads a start tag into a Tag, and
 * handleTag moves the findings into the Scan and returns the offset to resume at. Style attributes
 * and style elements go through cssReferences, which also works alone on a plain style sheet. An
 * address is kept twice, as its raw range for replacing and as its decoded value for resolving.
 * Script bodies are recorded only as ranges; networkOrigins is a separate call on their text.
 * escapeForAttribute is the counterpart of decodeEntities for text written back into an attribute.
 */
#include "hosting/pages/hosted_page_scanner.h"

#include <QRegularExpression>

#include <array>

namespace HostedPageScanner {
namespace {

bool isWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Folds ASCII only. The bytes of a multi-byte UTF-8 character all lie outside A to Z, so they pass
// through unchanged and offsets stay valid.
char foldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The first index of `needle` at or after `from`, or -1.
qsizetype find(const QByteArray &bytes, QByteArrayView needle, qsizetype from)
{
    return from > bytes.size() ? -1 : bytes.indexOf(needle, from);
}

// Whether the bytes at `at` start with `needle`, folding ASCII letters.
bool startsWithFolded(const QByteArray &bytes, qsizetype at, QByteArrayView needle)
{
    // The bound is the whole array, not a caller's sub-range, so a match may run past the end a
    // caller such as cssReferences works to.
    if (at < 0 || at + needle.size() > bytes.size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (foldCase(bytes[at + k]) != foldCase(needle[k]))
            return false;
    }
    return true;
}

// The first index of `needle` at or after `from`, folding ASCII letters, or -1.
qsizetype findFolded(const QByteArray &bytes, QByteArrayView needle, qsizetype from)
{
    for (qsizetype at = std::max<qsizetype>(from, 0); at + needle.size() <= bytes.size(); ++at) {
        if (startsWithFolded(bytes, at, needle))
            return at;
    }
    return -1;
}

qsizetype skipWhitespace(const QByteArray &bytes, qsizetype p, qsizetype end)
{
    while (p < end && isWhitespace(bytes[p]))
        ++p;
    return p;
}

// Invalid UTF-8 becomes replacement characters here, so the text may not encode back to the same
// bytes; edits must use the range, not the length of this string.
QString rawText(const QByteArray &bytes, qsizetype start, qsizetype end)
{
    return QString::fromUtf8(bytes.constData() + start, end - start);
}

// Trims before decoding entities. Only the value is trimmed: the range stored beside it for an
// ordinary attribute still includes the surrounding spaces.
QString attributeValue(const QByteArray &bytes, qsizetype start, qsizetype end)
{
    return decodeEntities(rawText(bytes, start, end).trimmed());
}

// "href" and "src" count on every tag, the other names only on the tags listed. Both arguments
// must already be lower case, as parseStartTag makes them.
bool isUrlAttributeOf(const QString &name, const QString &tag)
{
    if (name == u"href" || name == u"src")
        return true;
    if (name == u"action")
        return tag == u"form";
    if (name == u"poster")
        return tag == u"video";
    if (name == u"data")
        return tag == u"object";
    if (name == u"srcset")
        return tag == u"img" || tag == u"source";
    return false;
}

// One matching word is enough: "shortcut icon" is kept because of "icon", while "canonical" alone
// is not. The comparison is case-sensitive and relies on useAttribute having lower-cased the
// value.
bool keepsLinkReferences(const QString &rel)
{
    static const QStringList relations {
        QStringLiteral("stylesheet"), QStringLiteral("icon"),    QStringLiteral("apple-touch-icon"),
        QStringLiteral("manifest"),   QStringLiteral("preload"), QStringLiteral("modulepreload")};
    static const QRegularExpression spaces(QStringLiteral("[\\t\\n\\f\\r ]+"));
    const QStringList words = rel.split(spaces, Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(),
                       [](const QString &word) { return relations.contains(word); });
}

// The content of these elements is text, not markup. Without this check a "<a href=" inside a
// script string would be reported as a real link.
bool isRawTextElement(const QString &tag)
{
    return tag == u"script" || tag == u"textarea" || tag == u"title" || tag == u"style";
}

// A style attribute set aside during parsing. handleTag searches it later, so a tag's own
// addresses precede those of its styles in the result.
struct StyleValue
{
    ByteRange range;
    std::optional<char> quote;
};

// What one start tag yields before anything reaches the Scan, which lets parseStartTag drop
// references once all the attributes are known.
struct Tag
{
    QString name;
    // One past the closing ">", or the size of the bytes when the tag is never closed.
    qsizetype end = 0;
    QList<Reference> references;
    QList<StyleValue> styles;
    QString type;
    std::optional<QString> rel;
};

// Splits a srcset into one reference per candidate. In "a.png 1x, b.png 2x" the first token is
// bytes 0 to 5, the comma at 8 ends its descriptor, and the next token starts at 10.
void appendSrcset(const QByteArray &bytes, const ByteRange &value, std::optional<char> quote,
                  const QString &tag, QList<Reference> &out)
{
    qsizetype p = value.start;
    while (true) {
        while (p < value.end && (isWhitespace(bytes[p]) || bytes[p] == ','))
            ++p;
        if (p >= value.end)
            return;
        qsizetype tokenEnd = p;
        // A token ends at whitespace, not at a comma, so an address with commas inside it, such as
        // a data URL, stays whole.
        while (tokenEnd < value.end && !isWhitespace(bytes[tokenEnd]))
            ++tokenEnd;
        // A trailing comma is a separator, not part of the address: "a.png, b.png" gives the token
        // "a.png," and the address "a.png". Such a candidate has no descriptor, so the search for
        // the next comma below must be skipped or it would swallow the following candidate.
        const bool endsWithComma = bytes[tokenEnd - 1] == ',';
        const qsizetype urlEnd = endsWithComma ? tokenEnd - 1 : tokenEnd;
        if (urlEnd > p) {
            out.append(
                Reference {.kind = Reference::Kind::ofAttribute(tag, QStringLiteral("srcset")),
                           .range = {p, urlEnd},
                           .value = attributeValue(bytes, p, urlEnd),
                           .quote = quote});
        }
        if (endsWithComma) {
            p = tokenEnd;
            continue;
        }
        const qsizetype comma = bytes.indexOf(',', tokenEnd);
        if (comma < 0 || comma >= value.end)
            return;
        p = comma + 1;
    }
}

// Sorts one attribute into the tag. When "rel" or "type" is repeated the last one wins, whereas
// repeated address attributes each add a reference.
void useAttribute(const QByteArray &bytes, Tag &tag, const QString &name, const ByteRange &value,
                  std::optional<char> quote)
{
    if (name == u"style") {
        tag.styles.append(StyleValue {value, quote});
    } else if (name == u"rel") {
        tag.rel = rawText(bytes, value.start, value.end).trimmed().toLower();
    } else if (name == u"type") {
        tag.type = rawText(bytes, value.start, value.end).trimmed().toLower();
    } else if (isUrlAttributeOf(name, tag.name)) {
        if (name == u"srcset") {
            appendSrcset(bytes, value, quote, tag.name, tag.references);
        } else {
            tag.references.append(Reference {.kind = Reference::Kind::ofAttribute(tag.name, name),
                                             .range = value,
                                             .value = attributeValue(bytes, value.start, value.end),
                                             .quote = quote});
        }
    }
}

// The start tag whose "<" is at `at` (followed by a letter).
Tag parseStartTag(const QByteArray &bytes, qsizetype at)
{
    const qsizetype n = bytes.size();
    Tag tag;
    qsizetype p = at + 1;
    while (p < n && (isLetter(bytes[p]) || isDigit(bytes[p]) || bytes[p] == ':' || bytes[p] == '-'))
        ++p;
    tag.name = QString::fromLatin1(bytes.constData() + at + 1, p - at - 1).toLower();
    // Assumes an unclosed tag until a ">" is met, so each early break below leaves the end at the
    // end of the bytes.
    tag.end = n;
    while (true) {
        // A "/" between attributes is skipped like a space, so "<img/src=a>" and "<br />" need no
        // special case.
        while (p < n && (isWhitespace(bytes[p]) || bytes[p] == '/'))
            ++p;
        if (p >= n)
            break;
        if (bytes[p] == '>') {
            tag.end = p + 1;
            break;
        }
        // The name may be empty when a stray "=" comes first. The value after it is still
        // consumed, which keeps the loop moving, and no branch of useAttribute matches an empty
        // name.
        const qsizetype nameStart = p;
        while (p < n && !isWhitespace(bytes[p]) && bytes[p] != '/' && bytes[p] != '='
               && bytes[p] != '>')
            ++p;
        if (p >= n)
            break;
        const QString name
            = QString::fromUtf8(bytes.constData() + nameStart, p - nameStart).toLower();
        p = skipWhitespace(bytes, p, n);
        if (p >= n)
            break;
        // An attribute without a value is dropped here; p already stands at the next name, "/" or
        // ">".
        if (bytes[p] != '=')
            continue;
        p = skipWhitespace(bytes, p + 1, n);
        if (p >= n)
            break;
        ByteRange value;
        std::optional<char> quote;
        // Inside quotes ">" and "/" are ordinary bytes. With no closing quote the value runs to
        // the end of the bytes, and the tag with it.
        if (isQuote(bytes[p])) {
            quote = bytes[p];
            const qsizetype close = bytes.indexOf(*quote, p + 1);
            value = {p + 1, close < 0 ? n : close};
            p = close < 0 ? n : close + 1;
        } else {
            const qsizetype start = p;
            // An unquoted value does not stop at "/", so "<a href=x/y/>" has the value "x/y/".
            while (p < n && !isWhitespace(bytes[p]) && bytes[p] != '>')
                ++p;
            value = {start, p};
        }
        useAttribute(bytes, tag, name, value, quote);
    }
    // This waits until the whole tag is read because "rel" may come after "href". A link with no
    // "rel", or with none of the kept relations, contributes no address; a base tag is reported by
    // its range instead.
    if (tag.name == u"base" || (tag.name == u"link" && !(tag.rel && keepsLinkReferences(*tag.rel))))
        tag.references.clear();
    return tag;
}

// Handles one parsed tag and returns where scanning goes on.
qsizetype handleTag(const QByteArray &bytes, qsizetype at, const Tag &tag, Scan &scan)
{
    scan.references.append(tag.references);
    if (tag.name == u"base")
        scan.baseTags.append({at, tag.end});
    if (tag.name == u"form")
        ++scan.forms;
    if (tag.name == u"input" && tag.type == u"file")
        ++scan.fileInputs;
    // The src is the first one on the tag, already decoded, and is empty when there is none. It
    // also stays in the references.
    if (tag.name == u"iframe" || tag.name == u"frame") {
        QString src;
        for (const Reference &reference : tag.references) {
            if (reference.kind.attribute == u"src") {
                src = reference.value;
                break;
            }
        }
        qsizetype end = tag.end;
        if (tag.name == u"iframe") {
            // The range of an iframe stretches over its closing tag so that the whole element can
            // be replaced at once. Without a complete closing tag it covers the start tag only.
            const qsizetype close = findFolded(bytes, "</iframe", tag.end);
            const qsizetype gt = close < 0 ? -1 : bytes.indexOf('>', close);
            if (gt >= 0)
                end = gt + 1;
        }
        scan.frames.append(Frame {{at, end}, src});
    }
    for (const StyleValue &style : tag.styles)
        scan.references.append(
            cssReferences(bytes, style.range.start, style.range.end, style.quote));
    // Scanning resumes right after the start tag, so markup nested in an iframe or form is scanned
    // as well.
    if (!isRawTextElement(tag.name))
        return tag.end;
    const QByteArray closing = "</" + tag.name.toLatin1();
    const qsizetype close = findFolded(bytes, closing, tag.end);
    // An unclosed raw text element takes everything to the end of the bytes, which ends the scan.
    const qsizetype contentEnd = close < 0 ? bytes.size() : close;
    if (tag.name == u"style")
        scan.references.append(cssReferences(bytes, tag.end, contentEnd, std::nullopt));
    // A script with an empty body, as is usual when it has a src, adds no range.
    if (tag.name == u"script" && contentEnd > tag.end)
        scan.scripts.append({tag.end, contentEnd});
    // Points at the "</" of the closing tag, which scan then skips like any other end tag.
    return contentEnd;
}

} // namespace

Scan scan(const QByteArray &bytes)
{
    Scan result;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (bytes[i] != '<') {
            ++i;
            continue;
        }
        // Must be tested before the general "<!" case below, which stops at the first ">" and
        // would expose tags that are commented out.
        if (QByteArrayView(bytes).sliced(i).startsWith("<!--")) {
            const qsizetype close = find(bytes, "-->", i + 4);
            // An unclosed comment hides the rest of the page, but what was found before it is
            // still returned.
            if (close < 0)
                break;
            i = close + 3;
            continue;
        }
        if (i + 1 >= n)
            break;
        const char next = bytes[i + 1];
        if (isLetter(next)) {
            const Tag tag = parseStartTag(bytes, i);
            i = handleTag(bytes, i, tag, result);
        } else if (next == '!' || next == '/') {
            const qsizetype gt = bytes.indexOf('>', i + 1);
            if (gt < 0)
                break;
            i = gt + 1;
        } else {
            // A "<" before anything else, as in "a < b", is plain text.
            ++i;
        }
    }
    return result;
}

// The quote is that of the surrounding HTML attribute, not the one inside url(). For
// style='background:url("a.png")' it is the single quote, which is the one a replacement has to
// escape.
QList<Reference> cssReferences(const QByteArray &bytes, qsizetype start, qsizetype end,
                               std::optional<char> quote)
{
    QList<Reference> out;
    end = std::min(end, bytes.size());
    qsizetype p = std::max<qsizetype>(start, 0);
    while (p < end) {
        // Comments are skipped first so that a url() inside one is not reported. An unclosed
        // comment ends the search.
        if (bytes[p] == '/' && p + 1 < bytes.size() && bytes[p + 1] == '*') {
            const qsizetype close = find(bytes, "*/", p + 2);
            if (close < 0)
                break;
            p = close + 2;
        } else if (startsWithFolded(bytes, p, "url(")) {
            qsizetype q = skipWhitespace(bytes, p + 4, end);
            ByteRange address;
            qsizetype next = end;
            if (q < end && isQuote(bytes[q])) {
                qsizetype close = bytes.indexOf(bytes[q], q + 1);
                if (close < 0 || close >= end)
                    close = end;
                address = {q + 1, close};
                next = close;
            } else {
                qsizetype close = bytes.indexOf(')', q);
                if (close < 0 || close >= end)
                    close = end;
                qsizetype last = close;
                // Drops the padding before ")": in "url( a.png )" the address is bytes 5 to 10,
                // without the space at 10.
                while (last > q && isWhitespace(bytes[last - 1]))
                    --last;
                address = {q, last};
                next = last;
            }
            // The length is zero for "url()" and can be negative when "url(" itself straddles the
            // end, so both are left out.
            if (address.length() > 0) {
                out.append(Reference {.kind = Reference::Kind::ofCss(),
                                      .range = address,
                                      .value = attributeValue(bytes, address.start, address.end),
                                      .quote = quote});
            }
            // Taking at least four bytes guarantees progress past "url(" even when the address is
            // empty.
            p = std::max(next, p + 4);
        } else if (startsWithFolded(bytes, p, "@import")) {
            const qsizetype q = skipWhitespace(bytes, p + 7, end);
            if (q >= end)
                break;
            if (isQuote(bytes[q])) {
                qsizetype close = bytes.indexOf(bytes[q], q + 1);
                if (close < 0 || close >= end)
                    close = end;
                if (close > q + 1) {
                    out.append(Reference {.kind = Reference::Kind::ofCss(),
                                          .range = {q + 1, close},
                                          .value = rawText(bytes, q + 1, close).trimmed(),
                                          .quote = quote});
                }
                p = close;
            } else {
                // For "@import url(x)" this lands on "url(", and the next turn of the loop reads
                // it through the branch above.
                p = q;
            }
        } else {
            ++p;
        }
    }
    return out;
}

QStringList networkOrigins(const QString &scriptText)
{
    static const std::array<QStringView, 7> markers {
        u"fetch(",      u"XMLHttpRequest", u"WebSocket(", u"EventSource(",
        u"sendBeacon(", u".ajax(",         u"axios"};
    // The markers are matched case-sensitively. Without one of them, addresses in the script are
    // taken for plain data or links and not reported.
    if (std::none_of(markers.begin(), markers.end(),
                     [&](QStringView marker) { return scriptText.contains(marker); }))
        return {};
    // The address must directly follow a quote or backtick. The match ends at the first character
    // outside the host set, so a path is cut off while a port is kept.
    static const QRegularExpression origin(
        QStringLiteral("[\"'`]((?:https?|wss?)://[A-Za-z0-9.\\-\\[\\]:]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QRegularExpressionMatch &match : origin.globalMatch(scriptText)) {
        const QString found = match.captured(1).toLower();
        if (!out.contains(found))
            out.append(found);
    }
    return out;
}

// Decoding "&amp;" last prevents double decoding: "&amp;lt;" becomes "&lt;" and not "<".
QString decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out = text;
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#34;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#x27;"), QStringLiteral("'"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

QString escapeForAttribute(const QString &text, std::optional<char> quote)
{
    QString out = text;
    // The ampersand goes first, otherwise the "&" of an "&quot;" inserted below would be escaped
    // again to "&amp;quot;".
    out.replace(u'&', QStringLiteral("&amp;"));
    // Only the quote that could end the value is escaped; with no quote given both are.
    if (!quote || *quote == '"')
        out.replace(u'"', QStringLiteral("&quot;"));
    if (!quote || *quote == '\'')
        out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

} // namespace HostedPageScanner
