#pragma once

#include "diagnostics/loopback/intake_request.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// An intake's answer before the server writes it.
struct LocalIntakeResponse
{
    QString status;
    QString contentType;
    QByteArray body;
    // Written after the standard headers, in this order.
    QList<QPair<QString, QString>> extraHeaders;

    bool operator==(const LocalIntakeResponse &) const = default;
};

// The object written compact with its keys sorted ({"ok":false} if it cannot be written).
LocalIntakeResponse intakeJSONResponse(const QString &status, const QJsonObject &object);
// The message and a line feed as UTF-8 plain text.
LocalIntakeResponse intakeTextResponse(const QString &status, const QString &message);
// {"error": message, "ok": false} for a client that wants JSON, else the message as text.
LocalIntakeResponse intakeErrorResponse(const IntakeError &error, bool wantsJSON);

// "&", "<", ">", '"' and "'" as entities; everything else as it is.
QString htmlEscape(const QString &text);
// The page a browser lands on after a form intake: where the file went.
QString savedPageHTML(const QString &roomName, const QString &filename);
