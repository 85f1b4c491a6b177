#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// JSON-RPC 2.0 as MCP frames it over standard input and output: one message a line.
namespace JsonRpc {

enum ErrorCode {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
};

// One line read: a request (with an id), a notification (without), or a message that cannot
// be served, with the error reply it gets.
struct Message
{
    enum class Kind { Request, Notification, Invalid };
    Kind kind = Kind::Invalid;
    QJsonValue id = QJsonValue::Null; // a string or a number
    QString method;
    QJsonObject params;
    int errorCode = 0;
    QString errorMessage;
};

// The longest message taken in; a longer line is answered with an error and dropped.
inline constexpr qsizetype maxMessageBytes = 4 * 1024 * 1024;

Message parse(const QByteArray &line);
// The error reply of a line longer than maxMessageBytes, for the request's id when it could
// be read.
QByteArray overlongMessageError(const QJsonValue &id = QJsonValue::Null);

// The top-level "id" of a message too long to parse, read as its bytes pass, wherever the
// member stands (clients write it first or last). Holds a few bytes of state, never the
// message.
class OverlongIdReader
{
public:
    void feed(const char *bytes, qsizetype count);
    // The id read (a string or a number); null when none was.
    QJsonValue id() const { return m_id; }
    void reset() { *this = {}; }

private:
    void take(char c);
    void endOfValue();

    enum class Place { Key, Colon, Value, AfterValue };
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
    Place m_place = Place::Key;
    QByteArray m_key; // the raw key at the top level, while short enough to be "id"
    bool m_inId = false; // reading the value of "id"
    QByteArray m_raw; // that value's raw text, while short enough to be an id
    QJsonValue m_id = QJsonValue::Null;
};

// The reply lines, without the line feed.
QByteArray result(const QJsonValue &id, const QJsonValue &result);
QByteArray error(const QJsonValue &id, int code, const QString &message);

} // namespace JsonRpc
