#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// JSON-RPC 2.0 as MCP frames it over standard input and output: one message a line.
namespace JsonRpc {

enum ErrorCode {
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    internalError = -32603,
};

// One line read: a request (with an id), a notification (without), or a message that cannot
// be served, with the error reply it gets.
struct Message
{
    enum class Kind { request, notification, invalid };
    Kind kind = Kind::invalid;
    QJsonValue id = QJsonValue::Null; // a string or a number
    QString method;
    QJsonObject params;
    int errorCode = 0;
    QString errorMessage;
};

// The longest message taken in; a longer line is answered with an error and dropped.
inline constexpr qsizetype maxMessageBytes = 4 * 1024 * 1024;

Message parse(const QByteArray &line);
// The error reply of a line longer than maxMessageBytes.
QByteArray overlongMessageError();

// The reply lines, without the line feed.
QByteArray result(const QJsonValue &id, const QJsonValue &result);
QByteArray error(const QJsonValue &id, int code, const QString &message);

} // namespace JsonRpc
