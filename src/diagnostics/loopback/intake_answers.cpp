/*
 * Builds an intake's answers as plain values; nothing is sent from here. Refusals go through
 * intakeErrorResponse, which picks the JSON or the text builder and keeps the status the same in
 * both. The names put into the page for browsers pass through htmlEscape first. The functions
 * share no state, so they can be called in any order.
 */
#include "diagnostics/loopback/intake_answers.h"

#include <QJsonDocument>

LocalIntakeResponse intakeJSONResponse(const QString &status, const QJsonObject &object)
{
    // QJsonObject holds its keys sorted, so the compact text is sorted too.
    QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // An empty body would leave a JSON client with nothing to parse, so a fixed refusal object
    // takes its place while the status stays as given.
    if (body.isEmpty())
        body = QByteArrayLiteral("{\"ok\":false}");
    return {status, QStringLiteral("application/json"), body, {}};
}

LocalIntakeResponse intakeTextResponse(const QString &status, const QString &message)
{
    return {status, QStringLiteral("text/plain; charset=utf-8"), (message + u'\n').toUtf8(), {}};
}

LocalIntakeResponse intakeErrorResponse(const IntakeError &error, bool wantsJSON)
{
    if (wantsJSON)
        return intakeJSONResponse(
            error.status,
            QJsonObject {{QStringLiteral("error"), error.message}, {QStringLiteral("ok"), false}});
    return intakeTextResponse(error.status, error.message);
}

QString htmlEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the "&" that an entity brings in is not escaped again: "<a & b>"
    // becomes "&lt;a &amp; b&gt;". Chained replacements would need "&" to go first.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString savedPageHTML(const QString &roomName, const QString &filename)
{
    const QString room = htmlEscape(roomName);
    const QString file = htmlEscape(filename);
    // The two-argument arg() fills both markers in one pass, so a room called "%2" stays "%2";
    // with two chained calls it would turn into the file name. "%1" is filled twice, in the title
    // and in the heading.
    return QStringLiteral(
               "<!doctype html>\n"
               "<html lang=\"en\">\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>Saved to %1</title>\n"
               "<style>\n"
               ":root { color-scheme: light dark; }\n"
               "body { margin: 0; min-height: 100vh; display: grid; place-items: center; "
               "font: 16px/1.5 -apple-system, system-ui, sans-serif; background: #0b1020; "
               "color: #e6e9f5; }\n"
               ".card { max-width: 30rem; padding: 2rem 2.25rem; text-align: center; "
               "background: #131a30; border: 1px solid #26304d; border-radius: 14px; }\n"
               ".tick { font-size: 2.5rem; }\n"
               "h1 { font-size: 1.25rem; margin: 0.5rem 0 0.25rem; }\n"
               "p { margin: 0.25rem 0; color: #9aa3c0; }\n"
               ".file { color: #e6e9f5; }\n"
               "button { margin-top: 1.25rem; padding: 0.5rem 1rem; font: inherit; cursor: "
               "pointer; color: #e6e9f5; background: #26304d; border: 0; border-radius: 8px; }\n"
               "</style>\n"
               "</head>\n"
               "<body>\n"
               "<div class=\"card\">\n"
               "<div class=\"tick\">\u2713</div>\n"
               "<h1>Saved to %1</h1>\n"
               "<p><span class=\"file\">%2</span> is now in the room.</p>\n"
               "<p>You can close this tab.</p>\n"
               "<button type=\"button\" onclick=\"history.back()\">Back to your page</button>\n"
               "</div>\n"
               "</body>\n"
               "</html>\n")
        .arg(room, file);
}
