#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The answer of a room or team write endpoint: its status code and JSON body, written as given.
struct DebugCrudResult
{
    int status = 200;
    QByteArray body;

    // The object written compactly with its keys in sorted order (a JSON object keeps them so);
    // {"ok":false} when it cannot be written.
    static DebugCrudResult json(int status, const QJsonObject &object)
    {
        QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        if (body.isEmpty())
            body = QByteArrayLiteral(R"({"ok":false})");
        return {status, body};
    }
    // {"error": text, "ok": false}.
    static DebugCrudResult failure(int status, const QString &error)
    {
        return json(status,
                    QJsonObject {{QStringLiteral("error"), error}, {QStringLiteral("ok"), false}});
    }
};
