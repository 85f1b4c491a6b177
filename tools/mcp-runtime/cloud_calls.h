#pragma once

#include "runtime_settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrlQuery>

#include <functional>
#include <optional>

// The cloud API as the tools call it: one request under "/api/workspaces/<workspace>" with the
// workspace key, answered with the envelope's data or the error the server gave.
class CloudCalls : public QObject
{
public:
    struct Reply
    {
        int status = 0; // the HTTP status; 0 when no answer came
        QJsonValue data; // the envelope's "data"
        QString error; // empty on success: the server's code and message, or the transport's
    };
    using Done = std::function<void(const Reply &)>;

    explicit CloudCalls(RuntimeSettings settings, QObject *parent = nullptr);

    const RuntimeSettings &settings() const { return m_settings; }

    // `path` follows the workspace ("" for the workspace itself, "/tasks", ...); each id in it
    // is percent-encoded by the caller.
    void send(const QByteArray &method, const QString &path, const QUrlQuery &query,
              const std::optional<QJsonObject> &body, Done done);

private:
    RuntimeSettings m_settings;
    QNetworkAccessManager m_network;
};
