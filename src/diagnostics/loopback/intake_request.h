#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// One intake a page (or a script) posted to "/artifacts", checked and ready to publish.
struct IntakeRequest
{
    std::optional<QString> token;
    // The room the sender named; none when not given or empty.
    std::optional<QString> roomQuery;
    // The agent id the sender named, as sent (possibly empty).
    std::optional<QString> agentIdField;
    QString filename;
    QString mime;
    QByteArray content;
    // The text of the message that carries the file into the room.
    QString note;
    std::optional<QString> pageTitle;

    bool operator==(const IntakeRequest &) const = default;
};

// A refusal as the sender sees it: the whole status text ("400 Bad Request") and a message.
struct IntakeError
{
    QString status;
    QString message;

    bool operator==(const IntakeError &) const = default;
};

using IntakeDecoding = std::variant<IntakeRequest, IntakeError>;
using IntakeFields = QMap<QString, QString>;

// One roster agent as the credit for a page sees it.
struct IntakeRosterEntry
{
    QString agentId;
    bool hasKind = false;
    bool isOnline = false;

    bool operator==(const IntakeRosterEntry &) const = default;
};

// What the decoding reads of a request; header values are none when the header is missing.
struct IntakeRequestHead
{
    std::optional<QString> origin;
    std::optional<QString> contentType;
    std::optional<QString> intakeToken;
};

// The checks in their fixed order (origin, uploads, body, file name, media type, content): the
// first that fails is the answer. The token is only carried here, never checked.
IntakeDecoding parseIntakeRequest(const IntakeRequestHead &head, const QByteArray &body,
                                  const QString &expectedOrigin);

// Absent, empty, "null" and file origins pass (pages opened from a file need them); any other
// origin only when it is the loopback server's own.
bool isIntakeOriginAllowed(const std::optional<QString> &origin, const QString &expectedOrigin);

// A JSON object's string members; null members skipped, "content" may also be an array or an
// object (kept as compact JSON with sorted keys). Anything else is refused.
std::variant<IntakeFields, IntakeError> decodeIntakeJSONBody(const QByteArray &body);
// An application/x-www-form-urlencoded body; a later pair wins over an earlier one.
IntakeFields decodeIntakeFormBody(const QByteArray &body);

// The name trimmed, or none for one that is empty, longer than 200 characters, names a folder
// or holds a path separator or a control character.
std::optional<QString> validIntakeFilename(const std::optional<QString> &name);
// The sender's media type when accepted (lower-cased), else the one the extension gives.
std::optional<QString> resolveIntakeMIME(const QString &filename,
                                         const std::optional<QString> &mime);
bool isAcceptedIntakeMIME(const QString &mime);
// The roster's spelling of the first online agent with a kind whose canonical id matches.
std::optional<QString> resolveIntakeAgent(const std::optional<QString> &agentIdField,
                                          const QList<IntakeRosterEntry> &roster,
                                          bool rosterLoaded);
