#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The relay's answers that carry a payload: result frames, and the chunk frames that split the
// payload ahead of them.
namespace DebugRelayRequests {

// Bytes of payload per chunk: 200000 characters of Base64.
inline constexpr qsizetype chunkBytes = 150000;
// What is sent when a result or chunk frame cannot be written.
inline const QString encodeFailedText = QStringLiteral(R"({"t":"result","error":"encode failed"})");

inline const QString noAppText = QStringLiteral("no app context attached");
inline const QString roomRequiredText = QStringLiteral("history export needs an open room");
inline const QString historyFailedText = QStringLiteral("could not read room history");

struct ResultFrame
{
    std::optional<QString> cid;
    QString what;
    std::optional<QString> name;
    std::optional<bool> capped;
    std::optional<qint64> events;
    std::optional<QString> error;

    QJsonObject toJson() const;
};

struct ChunkFrame
{
    std::optional<QString> cid;
    qint64 i = 0;
    qint64 n = 0;
    QString data;

    QJsonObject toJson() const;
};

// The frame's JSON text as the mirror's encoder writes it, or `encodeFailedText`.
QString resultText(const ResultFrame &frame);
QString chunkText(const ChunkFrame &frame);

// The payload in 150000-byte slices as Base64 chunk frames, then the result frame; an empty
// payload gives the result alone.
QStringList frames(const std::optional<QString> &cid, const QByteArray &payload,
                   const ResultFrame &result);

// A history request's single failure answer.
QStringList failureFrames(const std::optional<QString> &cid, const QString &error);

} // namespace DebugRelayRequests
