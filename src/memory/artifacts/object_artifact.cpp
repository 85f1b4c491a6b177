/*
 * Reads the facts of an artifact out of loosely typed JSON and derives how the file is labelled,
 * previewed and decoded, and where an object is said to live. fromObject builds the ArtifactRef
 * that the labelling and preview functions work from; presentation picks the viewer, and
 * fitsPreviewLimit takes that choice to select a byte limit. decodeUTF8Prefix turns bytes into
 * text through a strict validator. The two functions about where an object lives share one table
 * of types that have a home of their own, and consult it before they look at the source. Results
 * depend only on the arguments and constant tables.
 */
#include "object_artifact.h"

#include "foundation/memory_kind.h"
#include "foundation/text_trimming.h"
#include "memory/object_detail_records.h"
#include "tallowin_kit/text_rules.h"

#include <cmath>

namespace {

const QString artifactType = QStringLiteral("artifact");

// Strict UTF-8 (RFC 3629): no overlong forms, surrogates, values past U+10FFFF or cut
// sequences.
bool isStrictUTF8(const char *bytes, qsizetype size)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // These bounds apply to the second byte of a sequence only; four lead bytes narrow them
        // below, and later bytes may span 0x80 to 0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII
        // characters.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            return false;
        }
        // A sequence that runs past the end fails, and decodeUTF8Prefix relies on this to notice
        // that its cut fell inside a character.
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = data[i + k];
            // For example, E0 80 80 fails because 0x80 is below the raised minimum 0xA0, and ED A0
            // 80 fails because 0xA0 is above the lowered maximum 0x9F.
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max)
                return false;
        }
        i += length;
    }
    return true;
}

std::optional<QString> strictUTF8(const QByteArray &data, qsizetype length)
{
    // The check has to come first: QString::fromUtf8 does not fail on malformed input but puts
    // replacement characters in its place.
    if (!isStrictUTF8(data.constData(), length))
        return std::nullopt;
    return QString::fromUtf8(data.constData(), length);
}

bool endsWithAny(const QString &text, std::initializer_list<const char *> suffixes)
{
    for (const char *suffix : suffixes) {
        if (text.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

namespace ObjectArtifact {

QString tabRawValue(Tab tab)
{
    switch (tab) {
    case Tab::Overview:
        return QStringLiteral("overview");
    case Tab::Discussion:
        return QStringLiteral("discussion");
    case Tab::Context:
        return QStringLiteral("context");
    case Tab::History:
        break;
    }
    return QStringLiteral("history");
}

std::optional<Tab> tabFromRawValue(const QString &raw)
{
    // The lookup goes through tabRawValue, so the names are spelled in one place. The match is
    // case-sensitive: "history" is found, "History" is not.
    for (const Tab tab : allTabs) {
        if (tabRawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

const QSet<QString> &textMimeTypes()
{
    static const QSet<QString> types {
        QStringLiteral("application/json"), QStringLiteral("application/xml"),
        QStringLiteral("application/javascript"), QStringLiteral("application/x-yaml")};
    return types;
}

std::optional<ArtifactRef> fromObject(const QString &id, const std::optional<QString> &title,
                                      const QString &type, const std::optional<JSONValue> &content)
{
    if (type != artifactType)
        return std::nullopt;
    ArtifactRef ref;
    ref.objectId = id;
    ref.filename
        = stringMember(content, QStringLiteral("filename")).value_or(title.value_or(QString()));
    ref.mime = stringMember(content, QStringLiteral("mime"))
                   .value_or(QStringLiteral("application/octet-stream"));
    // This needs ref.mime already filled in. An object with neither a MIME type nor a kind gets
    // the default type first, and kindForMime then makes it "other".
    ref.kind = stringMember(content, QStringLiteral("kind")).value_or(kindForMime(ref.mime));
    ref.sizeBytes = 0;
    if (const std::optional<JSONValue> size
        = content ? (*content)[QStringLiteral("size_bytes")] : std::nullopt) {
        // Truncated toward zero; a number past the 64-bit range has no size to trust: 0.
        const double number = size->numberValue().value_or(0);
        const double whole = std::trunc(number);
        // The range is tested before the cast because converting an out-of-range double to an
        // integer is undefined behaviour. The upper bound is exclusive since 2^63 does not fit in
        // a qint64, while -2^63 does. A size of 1536.9 becomes 1536.
        if (std::isfinite(whole) && whole < 9223372036854775808.0
            && whole >= -9223372036854775808.0)
            ref.sizeBytes = qint64(whole);
    }
    // Done last, so it covers a missing title as well as an empty one, and the name is blank only
    // if the id is.
    if (ref.filename.isEmpty())
        ref.filename = id;
    return ref;
}

QString kindForMime(const QString &mime)
{
    const QString lower = mime.toLower();
    if (lower.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (lower.startsWith(QLatin1String("audio/")))
        return QStringLiteral("audio");
    if (lower.startsWith(QLatin1String("video/")))
        return QStringLiteral("video");
    // The first test is by prefix, the set needs the exact type: "text/csv" passes by the first
    // and "application/json" by the second.
    if (lower.startsWith(QLatin1String("text/")) || textMimeTypes().contains(lower))
        return QStringLiteral("text");
    if (lower == QLatin1String("application/pdf")
        || lower.startsWith(QLatin1String("application/vnd."))
        || lower == QLatin1String("application/msword"))
        return QStringLiteral("document");
    return QStringLiteral("other");
}

bool isMarkdown(const ArtifactRef &ref)
{
    const QString mime = ref.mime.toLower();
    if (mime == QLatin1String("text/markdown") || mime == QLatin1String("text/x-markdown"))
        return true;
    return endsWithAny(ref.filename.toLower(), {".md", ".markdown"});
}

QString typeLabel(const ArtifactRef &ref)
{
    if (isMarkdown(ref))
        return QStringLiteral("Markdown");
    // The label comes from the part after the last slash. "application/x-yaml" becomes "yaml" and,
    // being four letters, "YAML"; "text/plain" has five letters and becomes "Plain".
    const QStringList pieces = ref.mime.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString subtype = pieces.isEmpty() ? QString() : pieces.last();
    subtype.remove(QStringLiteral("x-"));
    subtype.remove(QStringLiteral("vnd."));
    subtype = trimSpacesAndTabs(subtype);
    // "octet-stream" only says that the bytes are of no known type, so it gets the same label as
    // an empty subtype.
    if (subtype.isEmpty() || subtype == QLatin1String("octet-stream"))
        return QStringLiteral("File");
    if (subtype.size() > 4)
        return subtype.left(1).toUpper() + subtype.mid(1);
    return subtype.toUpper();
}

std::optional<QString> extractedText(const std::optional<JSONValue> &content)
{
    const std::optional<QString> text = stringMember(content, QStringLiteral("extracted_text"));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

Presentation presentation(const ArtifactRef &ref, bool hasExtractedText)
{
    const QString mime = ref.mime.toLower();
    const QString name = ref.filename.toLower();
    // SVG must be tested before the image kind, because kindForMime files "image/svg+xml" under
    // "image" and it would then be shown as an ordinary image.
    if (mime == QLatin1String("image/svg+xml") || name.endsWith(QLatin1String(".svg")))
        return Presentation::Svg;
    if (ref.kind == QLatin1String("image"))
        return Presentation::Image;
    if (ref.kind != QLatin1String("text"))
        return hasExtractedText ? Presentation::ExtractedText : Presentation::None;
    // HTML is tested before Markdown, so a file named "notes.md" with the type "text/html" is
    // shown as HTML.
    if (mime == QLatin1String("text/html") || endsWithAny(name, {".html", ".htm"}))
        return Presentation::Html;
    return isMarkdown(ref) ? Presentation::Markdown : Presentation::PlainText;
}

bool fitsPreviewLimit(const ArtifactRef &ref, Presentation presentation)
{
    // Markdown, plain text and SVG keep this starting value; the switch replaces it for images and
    // HTML.
    qint64 limit = textDecodeLimit;
    switch (presentation) {
    case Presentation::ExtractedText:
    case Presentation::None:
        return false;
    case Presentation::Image:
        limit = 20'971'520;
        break;
    case Presentation::Html:
        limit = htmlDecodeLimit;
        break;
    case Presentation::Markdown:
    case Presentation::PlainText:
    case Presentation::Svg:
        break;
    }
    // Zero and negative sizes count as unstated. The limit itself still fits: a plain text file of
    // 262144 bytes passes, one of 262145 does not.
    return ref.sizeBytes <= 0 || ref.sizeBytes <= limit;
}

std::optional<std::pair<QString, bool>> decodeUTF8Prefix(const QByteArray &data, qsizetype limit)
{
    // Data within the limit is decoded whole, so a malformed byte anywhere in it gives none
    // instead of a shortened text. The flag in the pair tells whether the text was cut.
    if (data.size() <= limit) {
        if (std::optional<QString> text = strictUTF8(data, data.size()))
            return std::pair(*text, false);
        return std::nullopt;
    }
    // A character takes at most four bytes, so a cut inside one steps back at most three.
    for (qsizetype length = limit; length >= limit - 3; --length) {
        // A very small limit would step down to zero or below: a limit of 2 tries 2 and 1, then
        // skips 0 and -1.
        if (length <= 0)
            continue;
        // With a limit of 4 and the bytes of "ab" followed by E2 82 AC, lengths 4 and 3 end inside
        // the last character and fail, and length 2 gives "ab" marked as cut. A malformed byte
        // further forward fails every try.
        if (std::optional<QString> text = strictUTF8(data, length))
            return std::pair(*text, true);
    }
    return std::nullopt;
}

bool htmlDeclaresColorScheme(const QString &html)
{
    // Counted in user-perceived characters; the boundary finder reads its whole input, so it is
    // given a bounded piece that holds the first 64000 of them.
    const QString head
        = TallowinKit::TextRules::graphemePrefix(html.left(1'000'000), 64'000).toLower();
    const QLatin1String marker("color-scheme");
    // Each search resumes one position past the last hit, so a first "color-scheme" without "dark"
    // near it does not hide a later one that has it.
    for (qsizetype at = head.indexOf(marker); at >= 0; at = head.indexOf(marker, at + 1)) {
        // The piece is first bounded to 480 UTF-16 units, eight for each character wanted, so the
        // boundary finder never reads the rest of the page for each hit.
        const QString next
            = TallowinKit::TextRules::graphemePrefix(head.mid(at + marker.size(), 60 * 8), 60);
        // A page that declares "color-scheme: light dark" counts, since "dark" need not come
        // first.
        if (next.contains(QLatin1String("dark")))
            return true;
    }
    return false;
}

namespace {

// The objects this application keeps in the workspace for its own screens, and where each opens.
std::optional<QString> programHome(const QString &lowerType)
{
    // Names are compared in lower case, so callers must lower the type before the call, as both do
    // here.
    if (lowerType == QLatin1String("task"))
        return QStringLiteral("Tasks live on their room's board.");
    if (lowerType == QLatin1String("work_package"))
        return QStringLiteral("Rooms open from the sidebar.");
    if (lowerType == QLatin1String("team"))
        return QStringLiteral("Teams open from Teams in the sidebar.");
    if (lowerType == QLatin1String("steps"))
        return QStringLiteral("Steps lists open from Settings \u2192 Steps.");
    if (lowerType == QLatin1String("user_decision_profile"))
        return QStringLiteral("Your working style opens from Settings \u2192 Working style.");
    return std::nullopt;
}

} // namespace

bool livesInAChat(const std::optional<QString> &type, const std::optional<QString> &source)
{
    // The type wins over the source: a task is never said to live in a chat, whichever tool wrote
    // it.
    if (programHome(type.value_or(QString()).toLower()))
        return false;
    // What an AI tool or the in-app coordinator wrote came out of a chat; the agents' tools
    // write without naming a source.
    static const QStringList chats {QStringLiteral("Claude"),
                                    QStringLiteral("Cursor"),
                                    QStringLiteral("Codex"),
                                    QStringLiteral("Ollama"),
                                    QStringLiteral("embedded-coordinator"),
                                    QStringLiteral("an unknown source")};
    // The comparison is with display names, so the entries above must match what sourceDisplayName
    // returns. If a name changed there and not here, its objects would be described as living in
    // Memory.
    return chats.contains(sourceDisplayName(source));
}

QString livesInText(const std::optional<QString> &type, const std::optional<QString> &kind,
                    const std::optional<QString> &source)
{
    // The home is looked up again here because livesInAChat answers only false for such types, and
    // they would otherwise get one of the Memory sentences.
    if (const std::optional<QString> home = programHome(type.value_or(QString()).toLower()))
        return *home;
    const QString word = objectKindWord(type, kind).toLower();
    if (livesInAChat(type, source))
        return QStringLiteral("This ") + word
            + QStringLiteral(" lives in the chat that produced it.");
    const QString from = sourceDisplayName(source);
    // Saving by hand has its own sentence, as the general one below would read "came from you".
    if (from == QLatin1String("you"))
        return QStringLiteral("You saved this ") + word
            + QStringLiteral(" by hand. It lives in Memory.");
    return QStringLiteral("This ") + word + QStringLiteral(" came from ") + from
        + QStringLiteral(". It lives in Memory.");
}

} // namespace ObjectArtifact
