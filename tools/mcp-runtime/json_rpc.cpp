/*
 * Reads and writes JSON-RPC messages, one per line. parse checks a line step by step and returns
 * either a usable message or an invalid one carrying its error code and text; result and error
 * build the reply lines. For a line too long to hold, OverlongIdReader follows the bytes with a
 * small state machine and picks out the top-level id, which overlongMessageError can then put into
 * its reply.
 */
#include "json_rpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace JsonRpc {

namespace {

// The kind keeps its default, Invalid, which is how the caller knows to send the error.
Message invalid(const QJsonValue &id, int code, const QString &message)
{
    Message out;
    out.id = id;
    out.errorCode = code;
    out.errorMessage = message;
    return out;
}

QByteArray compact(const QJsonObject &object)
{
    // The compact form escapes line feeds inside strings, so a reply stays on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

Message parse(const QByteArray &line)
{
    QJsonParseError problem {};
    const QJsonDocument document = QJsonDocument::fromJson(line, &problem);
    if (problem.error != QJsonParseError::NoError)
        return invalid(QJsonValue::Null, ParseError,
                       QStringLiteral("Parse error: ") + problem.errorString());
    if (!document.isObject())
        return invalid(QJsonValue::Null, InvalidRequest,
                       QStringLiteral("Invalid request: a message is one JSON object."));
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    const bool hasId = !id.isUndefined();
    // An explicit null is refused as well, since only an absent member is Undefined. The id is
    // checked before the other members so that their errors can carry it.
    if (hasId && !id.isString() && !id.isDouble())
        return invalid(QJsonValue::Null, InvalidRequest,
                       QStringLiteral("Invalid request: \"id\" is a string or a number."));
    const QJsonValue replyId = hasId ? id : QJsonValue(QJsonValue::Null);
    if (object.value(QLatin1String("jsonrpc")).toString() != QLatin1String("2.0"))
        return invalid(replyId, InvalidRequest,
                       QStringLiteral("Invalid request: \"jsonrpc\" must be \"2.0\"."));
    const QJsonValue method = object.value(QLatin1String("method"));
    if (!method.isString() || method.toString().isEmpty()) {
        // A reply sent to us (we never ask the client anything) or a message without a method.
        return invalid(replyId, InvalidRequest,
                       QStringLiteral("Invalid request: \"method\" is missing."));
    }
    const QJsonValue params = object.value(QLatin1String("params"));
    // Arrays and an explicit null are refused; when the member is absent, params ends up as an
    // empty object.
    if (!params.isUndefined() && !params.isObject())
        return invalid(replyId, InvalidParams,
                       QStringLiteral("Invalid params: \"params\" must be an object."));
    Message out;
    out.kind = hasId ? Message::Kind::Request : Message::Kind::Notification;
    out.id = replyId;
    out.method = method.toString();
    out.params = params.toObject();
    return out;
}

QByteArray overlongMessageError(const QJsonValue &id)
{
    return error(id, InvalidRequest,
                 QStringLiteral("Invalid request: a message is at most %1 MiB.")
                     .arg(maxMessageBytes / (1024 * 1024)));
}

namespace {

// Longer keys are not "id" (which takes twelve bytes at most, written \u0069\u0064); longer
// values are no id a client sends.
constexpr qsizetype maxKeyBytes = 16;
// Text is added while its size is at most this limit, so up to 1025 bytes are kept. A longer
// string thus loses its closing quote and fails to parse in endOfValue, instead of passing as a
// shortened id.
constexpr qsizetype maxIdBytes = 1024;

// Whether a top-level key's raw text (no more than maxKeyBytes + 1 bytes of it) reads as "id"
// as the message's reader reads it, escapes and all.
bool isIdKey(const QByteArray &raw)
{
    if (raw == "id")
        return true;
    if (raw.size() > maxKeyBytes || !raw.contains('\\'))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson("[\"" + raw + "\"]");
    return document.array().at(0) == QJsonValue(QStringLiteral("id"));
}

} // namespace

// The state lasts between calls, so a message may be cut anywhere, even inside an escape. reset is
// needed before the next message.
void OverlongIdReader::feed(const char *bytes, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        take(bytes[i]);
}

void OverlongIdReader::take(char c)
{
    // Depth 1 is directly inside the outermost braces. It is read before the depth changes below,
    // so a bracket is judged by the level it stands on.
    const bool top = m_depth == 1;
    // Inside a string, brackets, colons and commas are plain text, and a quote after a backslash
    // does not end it.
    if (m_inString) {
        if (m_escape)
            m_escape = false;
        else if (c == '\\')
            m_escape = true;
        else if (c == '"')
            m_inString = false;
        // The closing quote has already cleared m_inString, so it is not added to the key but
        // moves the reader on to the colon.
        if (top && m_place == Place::Key && m_inString) {
            if (m_key.size() <= maxKeyBytes)
                m_key.append(c);
        } else if (top && m_place == Place::Key) {
            m_place = Place::Colon;
        }
        // The quotes of a string id are kept, so the raw text is still valid JSON when it is
        // parsed.
        if (m_inId && m_raw.size() <= maxIdBytes)
            m_raw.append(c);
        return;
    }
    switch (c) {
    case '"':
        m_inString = true;
        if (top && m_place == Place::Key)
            m_key.clear();
        if (m_inId && m_raw.size() <= maxIdBytes)
            m_raw.append(c);
        return;
    case '{':
    case '[':
        // An object or array is no id.
        if (top && m_place == Place::Value)
            m_inId = false;
        // Keeps strings from being taken for keys until a comma at the top level starts the next
        // member. The outermost brace is met at depth 0 and so leaves the place at Key.
        if (top)
            m_place = Place::AfterValue;
        ++m_depth;
        return;
    case '}':
    case ']':
        // A last member has no comma after it, so the closing brace must end its value.
        if (top)
            endOfValue();
        --m_depth;
        return;
    case ':':
        if (top && m_place == Place::Colon) {
            m_place = Place::Value;
            m_inId = isIdKey(m_key);
            m_raw.clear();
        }
        return;
    case ',':
        if (top) {
            endOfValue();
            m_place = Place::Key;
        }
        return;
    default:
        // Gathers the digits of a number, but also spaces and words such as true; endOfValue trims
        // the former and refuses the latter.
        if (m_inId && m_raw.size() <= maxIdBytes)
            m_raw.append(c);
        return;
    }
}

void OverlongIdReader::endOfValue()
{
    if (!m_inId)
        return;
    m_inId = false;
    QJsonParseError problem {};
    // For {"id":7,"method":"x"} the raw text is 7 and "[7]" is parsed, since a bare value is not
    // accepted as a document by every Qt version. An unusable value leaves m_id as it was; if the
    // key appears twice, the last usable value wins.
    const QJsonDocument document = QJsonDocument::fromJson("[" + m_raw.trimmed() + "]", &problem);
    const QJsonValue value = document.array().at(0);
    if (problem.error == QJsonParseError::NoError && document.array().size() == 1
        && (value.isString() || value.isDouble()))
        m_id = value;
}

// The value must not be Undefined: QJsonObject drops such a member, and the reply would have no
// "result". Use null or an empty object when there is nothing to return.
QByteArray result(const QJsonValue &id, const QJsonValue &value)
{
    return compact({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("result"), value}});
}

QByteArray error(const QJsonValue &id, int code, const QString &message)
{
    return compact(
        {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
         {QStringLiteral("id"), id},
         {QStringLiteral("error"),
          QJsonObject {{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

} // namespace JsonRpc
