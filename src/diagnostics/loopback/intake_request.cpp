/*
 * Turns a posted body and three header values into a checked IntakeRequest or into the first
 * refusal met. parseIntakeRequest drives the rest: it tests the origin, picks the JSON or the form
 * decoder by content type, then takes fields by key out of one map, so the later checks are the
 * same for both kinds of body. Missing fields travel as empty optionals, which keeps "not sent"
 * apart from "sent empty" until intakeNotEmpty merges the two. No state is kept between calls.
 */
#include "diagnostics/loopback/intake_request.h"

#include "discussion/page_send_stamp.h"
#include "foundation/agent_id.h"
#include "foundation/percent_decoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace {

const QString intakeBadRequest = QStringLiteral("400 Bad Request");

struct IntakeExtensionType
{
    const char *extension;
    const char *mime;
};

constexpr IntakeExtensionType localIntakeExtensionTypes[] = {
    {"html", "text/html"},        {"htm", "text/html"},          {"txt", "text/plain"},
    {"md", "text/markdown"},      {"markdown", "text/markdown"}, {"csv", "text/csv"},
    {"json", "application/json"}, {"svg", "image/svg+xml"},      {"xml", "application/xml"},
    {"yaml", "text/yaml"},        {"yml", "text/yaml"},
};

// Pluses go first: after percent decoding, a real plus sent as "%2B" could not be told from a
// space. "a+b%2Bc" gives "a b+c". Text that strictPercentDecoded gives no value for is kept with
// just its pluses turned into spaces.
QString intakeFormDecoded(QString text)
{
    text.replace(u'+', u' ');
    return strictPercentDecoded(text).value_or(text);
}

std::optional<QString> intakeField(const IntakeFields &fields, const QString &key)
{
    const auto it = fields.constFind(key);
    if (it == fields.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> intakeNotEmpty(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

// Counts graphemes, not UTF-16 units: an "e" followed by a combining accent is one.
// toNextBoundary() returns -1 past the end, which stops the loop.
qsizetype intakeCharacterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The extension of the name's last component; a leading dot alone starts no extension.
QString intakeExtensionOf(const QString &filename)
{
    const QString last = filename.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // Covers both no dot (-1) and a dot at the start (0): ".html" has no extension, "a.tar.gz" has
    // "gz", and "notes." has an empty one, which matches no table row.
    if (dot <= 0)
        return {};
    return last.mid(dot + 1).toLower();
}

IntakeError intakeNotAString(const QString &key)
{
    return {intakeBadRequest,
            QStringLiteral("The ") + key + QStringLiteral(" field must be a string.")};
}

} // namespace

bool isIntakeOriginAllowed(const std::optional<QString> &origin, const QString &expectedOrigin)
{
    if (!origin || origin->isEmpty())
        return true;
    const QString lowered = origin->toLower();
    if (lowered == u"null" || lowered.startsWith(u"file://"))
        return true;
    return !expectedOrigin.isEmpty() && lowered == expectedOrigin.toLower();
}

std::variant<IntakeFields, IntakeError> decodeIntakeJSONBody(const QByteArray &body)
{
    const IntakeError invalid {intakeBadRequest, QStringLiteral("Invalid JSON body.")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return invalid;
    IntakeFields fields;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString()) {
            fields.insert(it.key(), value.toString());
        } else if (value.isNull()) {
            // Skipped, not stored as empty, so a null member later reads as a field that was not
            // sent.
            continue;
        } else if (it.key() == u"content" && (value.isArray() || value.isObject())) {
            // QJsonObject keeps its keys sorted; "/" is escaped as the intake's writers expect.
            const QJsonDocument inner = value.isArray() ? QJsonDocument(value.toArray())
                                                        : QJsonDocument(value.toObject());
            QString text = QString::fromUtf8(inner.toJson(QJsonDocument::Compact));
            // In compact JSON a "/" can stand only inside a string, so replacing it in the
            // finished text keeps the JSON valid: ["a/b"] becomes ["a\/b"].
            text.replace(u'/', QStringLiteral("\\/"));
            fields.insert(it.key(), text);
        } else {
            return intakeNotAString(it.key());
        }
    }
    return fields;
}

IntakeFields decodeIntakeFormBody(const QByteArray &body)
{
    // Ill-formed UTF-8 becomes U+FFFD.
    const QString text = QString::fromUtf8(body);
    IntakeFields fields;
    // Split before decoding, so that "%26" or "%3D" inside a value does not cut it. The first "="
    // divides a pair: "a=b=c" gives key "a" and value "b=c", while "a" alone gives an empty value.
    const QStringList pieces = text.split(u'&', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const qsizetype equals = piece.indexOf(u'=');
        const QString key = intakeFormDecoded(equals < 0 ? piece : piece.left(equals));
        const QString value = equals < 0 ? QString() : intakeFormDecoded(piece.mid(equals + 1));
        if (key.isEmpty())
            continue;
        fields.insert(key, value);
    }
    return fields;
}

std::optional<QString> validIntakeFilename(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    // Trimming comes before the tests, so " .. " is refused just as ".." is, and the length limit
    // counts the trimmed name.
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || trimmed == u"." || trimmed == u".." || trimmed.contains(u'/')
        || trimmed.contains(u'\\'))
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    }
    if (intakeCharacterCount(trimmed) > 200)
        return std::nullopt;
    return trimmed;
}

bool isAcceptedIntakeMIME(const QString &mime)
{
    // Types under "text/" may carry parameters such as a charset; the other three are compared
    // whole.
    const QString lowered = mime.toLower();
    return lowered.startsWith(u"text/") || lowered == u"application/json"
        || lowered == u"image/svg+xml" || lowered == u"application/xml";
}

std::optional<QString> resolveIntakeMIME(const QString &filename,
                                         const std::optional<QString> &mime)
{
    // None comes back only for a type that the sender gave and that is not accepted. An empty one
    // counts as not given, and an unknown extension falls back to plain text, so "data.bin"
    // without a type gives "text/plain".
    if (mime && !mime->isEmpty()) {
        if (!isAcceptedIntakeMIME(*mime))
            return std::nullopt;
        return mime->toLower();
    }
    const QString extension = intakeExtensionOf(filename);
    for (const IntakeExtensionType &row : localIntakeExtensionTypes) {
        if (extension == QLatin1String(row.extension))
            return QString::fromLatin1(row.mime);
    }
    return QStringLiteral("text/plain");
}

std::optional<QString> resolveIntakeAgent(const std::optional<QString> &agentIdField,
                                          const QList<IntakeRosterEntry> &roster, bool rosterLoaded)
{
    if (!agentIdField)
        return std::nullopt;
    const QString trimmed = agentIdField->trimmed();
    if (trimmed.isEmpty() || !rosterLoaded)
        return std::nullopt;
    // Both ids go through canonicalAgentID, so spellings that it maps to one form match. An entry
    // that is offline or has no kind is passed over, and the search goes on to later entries with
    // the same id.
    const QString wanted = canonicalAgentID(trimmed);
    for (const IntakeRosterEntry &entry : roster) {
        if (entry.hasKind && entry.isOnline && canonicalAgentID(entry.agentId) == wanted)
            return entry.agentId;
    }
    return std::nullopt;
}

IntakeDecoding parseIntakeRequest(const IntakeRequestHead &head, const QByteArray &body,
                                  const QString &expectedOrigin)
{
    if (!isIntakeOriginAllowed(head.origin, expectedOrigin))
        return IntakeError {QStringLiteral("403 Forbidden"),
                            QStringLiteral("This page's origin is not allowed.")};
    // Lower-cased so that the prefix tests below ignore letter case. A missing content type
    // becomes empty text and is decoded as a form, like other types that are neither multipart nor
    // JSON.
    const QString contentType = head.contentType.value_or(QString()).toLower();
    if (contentType.startsWith(u"multipart/"))
        return IntakeError {
            QStringLiteral("415 Unsupported Media Type"),
            QStringLiteral("File uploads are not supported. Put the content in a hidden field.")};

    IntakeFields fields;
    if (contentType.startsWith(u"application/json")) {
        auto decoded = decodeIntakeJSONBody(body);
        if (auto *error = std::get_if<IntakeError>(&decoded))
            return *error;
        fields = std::get<IntakeFields>(std::move(decoded));
    } else {
        fields = decodeIntakeFormBody(body);
    }

    IntakeRequest request;
    // The header wins whenever it is present, even when empty; the field counts only without it.
    request.token
        = head.intakeToken ? head.intakeToken : intakeField(fields, QStringLiteral("token"));
    const std::optional<QString> filename
        = validIntakeFilename(intakeField(fields, QStringLiteral("filename")));
    if (!filename)
        return IntakeError {
            intakeBadRequest,
            QStringLiteral("A valid filename is required (no folders, no path separators).")};
    const std::optional<QString> mime
        = resolveIntakeMIME(*filename, intakeField(fields, QStringLiteral("mime")));
    if (!mime)
        return IntakeError {intakeBadRequest,
                            QStringLiteral("That file type is not accepted here.")};
    const std::optional<QString> content
        = intakeNotEmpty(intakeField(fields, QStringLiteral("content")));
    if (!content)
        return IntakeError {intakeBadRequest, QStringLiteral("The content field is empty.")};

    request.filename = *filename;
    request.mime = *mime;
    // An empty note gets the default as well: "report.html" gives "Saved report.html".
    request.note = intakeNotEmpty(intakeField(fields, QStringLiteral("note")))
                       .value_or(QStringLiteral("Saved ") + *filename);
    request.roomQuery = intakeNotEmpty(intakeField(fields, QStringLiteral("room")));
    request.agentIdField = intakeField(fields, QStringLiteral("agent_id"));
    request.content = content->toUtf8();
    request.pageTitle = PageSendStamp::cleanTitle(intakeField(fields, QStringLiteral("page")));
    return request;
}
