/*
 * Turns a BrokerError into one compact JSON line and, when the helper can't go on, sends that line
 * to standard error and ends the process.
 */
#include "helper_error_report.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <unistd.h>

QByteArray helperErrorLine(const BrokerError &error)
{
    const QJsonObject object {
        {QStringLiteral("status"), QStringLiteral("error")},
        {QStringLiteral("code"), error.code()},
        {QStringLiteral("message"), QStringLiteral("Tallowin MCP helper could not start.")},
        {QStringLiteral("recovery"), error.recoveryText()},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

void reportHelperError(const BrokerError &error)
{
    const QByteArray line = helperErrorLine(error);
    // A failed or short write changes nothing: the process still exits with status 1.
    [[maybe_unused]] const ssize_t written
        = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    std::exit(1);
}
