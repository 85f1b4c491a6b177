#pragma once

#include "kept_rows.h"
#include "state_keeping.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace LocalCloud {

// Writes sent again under one "Idempotency-Key": a caller that never heard the answer (a call
// its agent cancelled, a cut connection) sends the same write with the same key and is answered
// what the first one did, with no second write. Kept per workspace and caller (a user, or a
// workspace key), so no one reads another's answers; a key given for another request is refused.
// Answers below 500 are kept, for a day on the server clock and at most `keptPerWorkspace` of
// them, the oldest forgotten first. The answers of the routes that write a plain record (a
// thread, a card and its moves, an event, an object and its changes, a file, a room and its
// moves, a relationship, a fact, a diagnosis, an agent, its roles and the asks to start or stop it,
// a permission request and its decision) are also kept in the state file for
// `keptAcrossRunsSeconds`, past the time a client sends a write again in (an agent's retry of a
// cancelled call, a write that found no server), so a restart between the two does it no second
// time; the others are of one run, as an answer may hold a secret handed out (a webhook's URL) and
// the state file holds none in clear. Reach it as state.area<IdempotentReplies>().
class IdempotentReplies
{
public:
    static inline const QString keptAs = QStringLiteral("idempotent-replies");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return m_changes; }
    // What the file holds goes, and what was recorded since the last save: the answer of a
    // write whose save failed is not an answer.
    void forgetKept();

    static constexpr qsizetype keptPerWorkspace = 1000;
    static constexpr qint64 keptSeconds = 24 * 3600;
    static constexpr qint64 keptAcrossRunsSeconds = 10 * 60;
    // The longest key taken.
    static constexpr qsizetype maxKeyLength = 255;

    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };
    // The answer kept for the write sent under `key` by `caller`, none when there is none;
    // `request` is the write (method, target and body), `sameRequest` whether it is the one
    // the key was first given for.
    struct Earlier
    {
        bool sameRequest = false;
        Answer answer;
    };
    std::optional<Earlier> earlier(const QString &workspaceId, const QString &caller,
                                   const QString &key, const QByteArray &request,
                                   const QDateTime &now);
    // `acrossRuns`: the answer holds no secret and is kept in the state file for a while.
    void record(const QString &workspaceId, const QString &caller, const QString &key,
                const QByteArray &request, const Answer &answer, const QDateTime &now,
                bool acrossRuns = false);

private:
    struct Kept
    {
        QString caller;
        QString key;
        QString request; // the request's digest
        Answer answer;
        QDateTime at;
        bool acrossRuns = false; // listed for the state file while it is recent
        bool restored = false; // read back from the state file
    };
    void forgetExpired(const QString &workspaceId, const QDateTime &now);
    static QStringList keyOf(const QString &workspaceId, const Kept &kept)
    {
        return {QStringLiteral("reply"), workspaceId, kept.caller, kept.key};
    }
    static QJsonObject rowOf(const Kept &kept);

    // Every answer recorded or forgotten is noted, those of one run too.
    ChangedRows m_changes;
    // Oldest first, per workspace.
    QHash<QString, QList<Kept>> m_kept;
};

} // namespace LocalCloud
