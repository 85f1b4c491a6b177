/*
 * Reads a model's terminal output chunk by chunk and takes replies, shared files and file requests
 * out of its marker blocks. consume cleans each chunk, appends it to the buffer, cuts out the
 * thinking passages and gives the rest to extractBlocks, which handles complete blocks in order
 * and hands back the unfinished remainder for the next call. Files wait in m_pendingFiles until a
 * following message is accepted and carries them off, so a file has to come before its message.
 * Requested file names gather separately until takePendingFileRequests collects them.
 */
#include "agents/terminal/ollama_egress_parser.h"

#include "agents/terminal/terminal_text.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace {

const QString egressMessageOpen = QStringLiteral("<<<TW");
const QString egressFileOpen = QStringLiteral("<<<FILE");
const QString egressRequestOpen = QStringLiteral("<<<GETFILE");
const QString egressMessageClose = QStringLiteral("<<<END>>>");
const QString egressFileClose = QStringLiteral("<<<ENDFILE>>>");
const QString egressHeaderEnd = QStringLiteral(">>>");
const QString thinkingStart = QStringLiteral("Thinking...");
const QString thinkingEnd = QStringLiteral("...done thinking.");
const QString defaultEgressTopic = QStringLiteral("agent.message");

// Text outside a block that is kept between chunks, so a marker split across chunks is found.
constexpr qsizetype egressKeptTail = 18;
constexpr qsizetype longestFileContent = 64000;
constexpr qsizetype placeholderEchoMargin = 12;

QString keptTail(const QString &text, qsizetype count)
{
    return text.size() <= count ? text : TerminalText::tail(text, count);
}

// Recognises a template value the model copied instead of filling in: "<agent" by its bracket,
// "AGENT_ID" by being all upper case with an underscore. "README" and "agent_id" pass.
bool isPlaceholderValue(const QString &value)
{
    return value.startsWith(u'<') || (value.toUpper() == value && value.contains(u'_'));
}

// The accepted attributes of a block header, the last value of each key winning.
QHash<QString, QString> headerAttributes(const QString &header)
{
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n]+"));
    QHash<QString, QString> attributes;
    for (const QString &token : header.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype eq = token.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = token.left(eq).toLower();
        QString value = token.mid(eq + 1);
        while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == u' ' || value.back() == u'\t'))
            value.chop(1);
        // The size check keeps a lone quote, which is front and back at once, from passing as a
        // pair.
        if (value.size() >= 2
            && ((value.front() == u'"' && value.back() == u'"')
                || (value.front() == u'\'' && value.back() == u'\''))) {
            value = value.mid(1, value.size() - 2);
        }
        // Tested after the quotes are off, so an empty pair or a quoted placeholder counts as an
        // absent attribute.
        if (value.isEmpty() || isPlaceholderValue(value))
            continue;
        attributes.insert(key, value);
    }
    return attributes;
}

// The value of the last of `keys` present in the header, by position in the header.
std::optional<QString> lastOf(const QString &header, const QStringList &keys)
{
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n]+"));
    std::optional<QString> found;
    for (const QString &token : header.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype eq = token.indexOf(u'=');
        if (eq < 0 || !keys.contains(token.left(eq).toLower()))
            continue;
        // A single token yields one attribute or, if its value was rejected, none. A placeholder
        // therefore does not displace an earlier good value: "to=claude to=AGENT_ID" gives
        // "claude".
        const auto accepted = headerAttributes(token);
        if (!accepted.isEmpty())
            found = accepted.cbegin().value();
    }
    return found;
}

struct FileAttributes
{
    std::optional<QString> name;
    std::optional<QString> mime;
};

// The spellings of one attribute compete by position, so "filename=a.md name=b.md" names the file
// b.md.
FileAttributes fileAttributes(const QString &header)
{
    return {lastOf(header,
                   {QStringLiteral("name"), QStringLiteral("filename"), QStringLiteral("file")}),
            lastOf(header, {QStringLiteral("mime"), QStringLiteral("type")})};
}

// Echoes are compared in this form, so line wrapping, spacing and dots around a phrase make no
// difference.
QString withoutEllipsesAndSpace(const QString &text)
{
    QString folded = text;
    folded.remove(QStringLiteral("..."));
    return TerminalText::removingWhitespace(folded);
}

// An echo contains the phrase and little else. "YOUR REPLY HERE" folds to 13 characters, so with
// the margin of 12 a folded text of up to 25 characters is an echo, while a longer reply that
// quotes the phrase is kept.
bool isPlaceholderEcho(const QString &text, const QString &phrase)
{
    const QString folded = withoutEllipsesAndSpace(phrase);
    // An empty phrase would be found in every text.
    if (folded.isEmpty())
        return false;
    const QString candidate = withoutEllipsesAndSpace(text);
    return candidate.contains(folded, Qt::CaseInsensitive)
        && TerminalText::characterCount(candidate)
        <= TerminalText::characterCount(folded) + placeholderEchoMargin;
}

// One phrase anywhere rejects the text, whatever its length. The phrases are compared with folded,
// lowercased text, so a new one must be written without spaces and in lower case or it will not
// match.
bool isInstructionEcho(const QString &text)
{
    static const std::array<QString, 5> phrases {
        QStringLiteral("noseparatesendtool"), QStringLiteral("wrappedinsentinelmarker"),
        QStringLiteral("replaceyourreplyhere"), QStringLiteral("outputonlythemarkerblock"),
        QStringLiteral("replacefilecontenthere")};
    const QString folded = withoutEllipsesAndSpace(text).toLower();
    for (const QString &phrase : phrases) {
        if (folded.contains(phrase))
            return true;
    }
    return false;
}

// Only the text after the last dot counts, in any case: "data.JSON" gives application/json. A name
// without a dot or with another extension is plain text.
QString mimeForFileName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return QStringLiteral("text/markdown");
    if (extension == QLatin1String("json"))
        return QStringLiteral("application/json");
    if (extension == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
        return QStringLiteral("text/html");
    if (extension == QLatin1String("xml"))
        return QStringLiteral("application/xml");
    if (extension == QLatin1String("yaml") || extension == QLatin1String("yml"))
        return QStringLiteral("application/yaml");
    return QStringLiteral("text/plain");
}

// Gives no file for empty content, an echoed template or a header without a usable name.
std::optional<OllamaSharedFile> artifactFrom(const QString &header, const QString &body)
{
    const QString content = body.trimmed();
    if (content.isEmpty() || isPlaceholderEcho(content, QStringLiteral("FILE CONTENT HERE")))
        return std::nullopt;
    const FileAttributes attributes = fileAttributes(header);
    if (!attributes.name || attributes.name->isEmpty())
        return std::nullopt;
    // The limit is in characters. The stored size is cheap to read and is asked first, so the
    // characters of short content are not counted.
    const QString kept = content.size() > longestFileContent
            && TerminalText::characterCount(content) > longestFileContent
        ? TerminalText::head(content, longestFileContent)
        : content;
    return OllamaSharedFile {*attributes.name,
                             attributes.mime.value_or(mimeForFileName(*attributes.name)), kept};
}

// Takes the GETFILE requests out of a reply's body, collecting their file names.
QString withoutInlineRequests(QString body, QStringList &requests)
{
    // Each pass removes one request and searches again from the start; as the body shrinks every
    // time, the loop ends. A request whose header is not closed stays in the text.
    for (;;) {
        const qsizetype start = body.indexOf(egressRequestOpen);
        if (start < 0)
            break;
        const qsizetype close = body.indexOf(egressHeaderEnd, start + egressRequestOpen.size());
        if (close < 0)
            break;
        const QString header
            = body.mid(start + egressRequestOpen.size(), close - start - egressRequestOpen.size());
        // A request without a usable name is still cut from the reply, but asks for nothing.
        if (const auto name = fileAttributes(header).name)
            requests.append(*name);
        qsizetype end = close + egressHeaderEnd.size();
        // Swallows surplus brackets, so "<<<GETFILE name=a.md>>>>" does not leave a ">" in the
        // reply.
        while (end < body.size() && body.at(end) == u'>')
            ++end;
        body.remove(start, end - start);
    }
    return body;
}

// The application's own answers to file requests, echoed back by the model.
bool isEchoedFileAnswer(const QString &text)
{
    // Line breaks, tabs, dots and runs of spaces are folded to one space first, so an answer that
    // was wrapped, such as "(Contents" and "of" on two lines, still matches its opening words.
    QString normal = text;
    normal.replace(QStringLiteral("..."), QStringLiteral(" "));
    for (QChar &c : normal) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    while (normal.contains(QStringLiteral("  ")))
        normal.replace(QStringLiteral("  "), QStringLiteral(" "));
    normal = normal.trimmed();
    return normal.startsWith(QStringLiteral("(No readable file named "))
        || normal.startsWith(QStringLiteral("(Contents of \""));
}

// Each name is tested for itself, because a mixed list passes the test of the whole value:
// "claude,AGENT_ID" is not all upper case, yet only "claude" is kept.
QStringList mentionList(const QString &value)
{
    QStringList mentions;
    for (QString piece : value.split(u',', Qt::SkipEmptyParts)) {
        while (!piece.isEmpty() && (piece.front() == u' ' || piece.front() == u'\t'))
            piece.remove(0, 1);
        while (!piece.isEmpty() && (piece.back() == u' ' || piece.back() == u'\t'))
            piece.chop(1);
        if (!piece.isEmpty() && !isPlaceholderValue(piece))
            mentions.append(piece);
    }
    return mentions;
}

// Gives nothing for a body that is empty or only an echo of the prompt or of a file answer. The
// caller then keeps the pending files for a later message.
std::optional<OllamaEnvelope> envelopeFrom(const QString &header, const QString &body,
                                           const QList<OllamaSharedFile> &files)
{
    const QString text = body.trimmed();
    if (text.isEmpty() || isPlaceholderEcho(text, QStringLiteral("YOUR REPLY HERE"))
        || isInstructionEcho(text) || isEchoedFileAnswer(text)) {
        return std::nullopt;
    }
    OllamaEnvelope envelope;
    envelope.text = text;
    envelope.topic = lastOf(header, {QStringLiteral("topic")}).value_or(defaultEgressTopic);
    envelope.parentId = lastOf(
        header,
        {QStringLiteral("parent"), QStringLiteral("parentid"), QStringLiteral("parent_id")});
    if (const auto to = lastOf(header, {QStringLiteral("to"), QStringLiteral("mentions")}))
        envelope.mentions = mentionList(*to);
    envelope.files = files;
    return envelope;
}

} // namespace

// maxPendingFiles must not be negative: consume drops files until their number is no longer above
// it.
OllamaEgressParser::OllamaEgressParser(qsizetype maxPendingFiles, qsizetype maxBuffer)
    : m_maxPendingFiles(maxPendingFiles)
    , m_maxBuffer(maxBuffer)
{ }

// Hands the names over once; the list is empty afterwards.
QStringList OllamaEgressParser::takePendingFileRequests()
{
    return std::exchange(m_pendingFileRequests, {});
}

// Returns the finished messages of `text` and puts into `rest` what the next call must see again.
// Files and requests go to the members as a side effect.
QList<OllamaEnvelope> OllamaEgressParser::extractBlocks(const QString &text, QString &rest)
{
    struct Opening
    {
        BlockKind kind;
        const QString *marker;
        const QString *close;
    };
    // A request has no closing marker, since its header is the whole block. No marker is the
    // beginning of another, so two of them cannot match at the same position.
    static const std::array<Opening, 3> openings {
        Opening {BlockKind::Message, &egressMessageOpen, &egressMessageClose},
        Opening {BlockKind::File, &egressFileOpen, &egressFileClose},
        Opening {BlockKind::Request, &egressRequestOpen, nullptr}};

    QList<OllamaEnvelope> envelopes;
    qsizetype position = 0;
    for (;;) {
        const Opening *first = nullptr;
        qsizetype at = -1;
        // Taking the earliest opening keeps the order of the text, on which the pairing of files
        // with the message after them depends.
        for (const Opening &opening : openings) {
            const qsizetype found = text.indexOf(*opening.marker, position);
            if (found >= 0 && (at < 0 || found < at)) {
                at = found;
                first = &opening;
            }
        }
        if (!first) {
            rest = keptTail(text.mid(position), egressKeptTail);
            return envelopes;
        }
        const qsizetype headerStart = at + first->marker->size();
        const qsizetype headerEnd = text.indexOf(egressHeaderEnd, headerStart);
        // An unfinished block is handed back from its opening marker on, so it is read whole once
        // the remainder arrives. Blocks before it are left out of `rest` and so are not reported
        // twice.
        if (headerEnd < 0) {
            rest = text.mid(at);
            return envelopes;
        }
        const QString header = text.mid(headerStart, headerEnd - headerStart);
        const qsizetype bodyStart = headerEnd + egressHeaderEnd.size();
        if (first->kind == BlockKind::Request) {
            if (const auto name = fileAttributes(header).name)
                m_pendingFileRequests.append(*name);
            position = bodyStart;
            continue;
        }
        // An unclosed block also holds back whatever follows it.
        const qsizetype closeAt = text.indexOf(*first->close, bodyStart);
        if (closeAt < 0) {
            rest = text.mid(at);
            return envelopes;
        }
        const QString body = text.mid(bodyStart, closeAt - bodyStart);
        position = closeAt + first->close->size();
        if (first->kind == BlockKind::File) {
            const auto artifact = artifactFrom(header, body);
            if (artifact && !m_pendingFiles.contains(*artifact))
                m_pendingFiles.append(*artifact);
            continue;
        }
        // Requests inside a body are collected even when the message itself is then turned down.
        const QString reply = withoutInlineRequests(body, m_pendingFileRequests);
        // The pending files are cleared only when an accepted envelope has taken them, so an
        // echoed template does not use them up.
        if (auto envelope = envelopeFrom(header, reply, m_pendingFiles)) {
            envelopes.append(std::move(*envelope));
            m_pendingFiles.clear();
        }
    }
}

QList<OllamaEnvelope> OllamaEgressParser::consume(const QString &chunk)
{
    m_buffer += TerminalText::cleanTerminalChunk(chunk);
    // The plain search spares most buffers the two expressions. It looks at the buffer, not the
    // chunk, so a tag begun in an earlier chunk can be matched.
    if (m_buffer.contains(QStringLiteral("sentinel"), Qt::CaseInsensitive)) {
        // Tag-style markers ("<TW_sentinel …>…</TW_sentinel>") become the real ones.
        static const QRegularExpression closeTag(
            QStringLiteral("</[[:space:]]*TW[_-]?sentinel[[:space:]]*>"),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression openTag(
            QStringLiteral("<[[:space:]]*TW[_-]?sentinel\\b([^>]*)>"),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        if (closeTag.isValid())
            m_buffer.replace(closeTag, egressMessageClose);
        // The attributes are carried over: "<TW_sentinel to=claude>" becomes "<<<TW to=claude>>>".
        if (openTag.isValid())
            m_buffer.replace(openTag, QStringLiteral("<<<TW\\1>>>"));
    }

    QList<OllamaEnvelope> envelopes;
    for (;;) {
        // The flag outlives the call, so a thinking passage may stretch over many chunks. Its text
        // is discarded apart from a tail of 18, enough for the start of the 17-character end
        // marker if a chunk cut it in two.
        if (m_inThinking) {
            const qsizetype end = m_buffer.indexOf(thinkingEnd);
            if (end < 0) {
                m_buffer = keptTail(m_buffer, egressKeptTail);
                return envelopes;
            }
            m_buffer.remove(0, end + thinkingEnd.size());
            m_inThinking = false;
            continue;
        }
        const qsizetype start = m_buffer.indexOf(thinkingStart);
        if (start >= 0) {
            // Blocks completed before the thinking began are still taken. What was unfinished
            // there is dropped and not joined to the text after the passage.
            QString dropped;
            envelopes += extractBlocks(m_buffer.left(start), dropped);
            m_buffer.remove(0, start + thinkingStart.size());
            m_inThinking = true;
            continue;
        }
        QString rest;
        envelopes += extractBlocks(m_buffer, rest);
        // The oldest files go first, and only after extraction, so files that a message in this
        // same text picked up are not subject to the limit.
        while (m_pendingFiles.size() > m_maxPendingFiles)
            m_pendingFiles.removeFirst();
        // Bounds what an unclosed block can pile up; the newest text is kept.
        m_buffer = keptTail(rest, m_maxBuffer);
        return envelopes;
    }
}
