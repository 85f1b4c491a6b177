#pragma once

#include "kept_rows.h"
#include "kept_table.h"
#include "state_keeping.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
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
// a permission request and its decision) are kept in the state file, where a key's answer is
// read when the key comes (`KeptTable`): memory holds those of the request being saved alone, so
// it does not grow with the writes made. One of an earlier run is answered for
// `keptAcrossRunsSeconds`, past the time a client sends a write again in (an agent's retry of a
// cancelled call, a write that found no server), so a restart between the two does it no second
// time. The others are held in memory for the run, as an answer may hold a secret handed out (a
// webhook's URL) and the state file holds none in clear; so is every answer without a file.
// Reach it as state.area<IdempotentReplies>().
class IdempotentReplies
{
public:
    static inline const QString keptAs = QStringLiteral("idempotent-replies");
    IdempotentReplies();
    void startKeeping() { m_keeping = true; }
    // The answers kept in the file are read from `file` from now on.
    void keptIn(StateFile &file);
    // The file goes: what it holds is held here until the one made anew has it.
    void leavingFile();
    // Nothing is taken from the rows read whole: a key's row is read when the key comes.
    void restore(const KeptRows &) { }
    KeptChanges unsavedChanges() const;
    void changesSaved();
    // What was recorded since the last save goes: the answer of a write whose save failed is
    // not an answer.
    void forgetKept();

    static constexpr qsizetype keptPerWorkspace = 1000;
    static constexpr qint64 keptSeconds = 24 * 3600;
    static constexpr qint64 keptAcrossRunsSeconds = 10 * 60;
    // The longest key taken.
    static constexpr qsizetype maxKeyLength = 255;
    // The oldest rows of the file looked at with each answer recorded, to forget those past
    // their time: more than one, so the file shrinks back after a burst.
    static constexpr qsizetype sweptPerRecord = 4;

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
        QString run; // the run that recorded it
    };
    // A row of the file changed since the last save: its answer, or none when it goes.
    struct Pending
    {
        std::optional<Kept> kept;
        bool inFile = false; // the file held the row when it was first changed
    };
    static QStringList keyOf(const QString &workspaceId, const QString &caller, const QString &key)
    {
        return {QStringLiteral("reply"), workspaceId, caller, key};
    }
    static QJsonObject rowOf(const Kept &kept);
    static Kept keptOf(const KeptRows::Row &row);
    bool isPast(const Kept &kept, const QDateTime &now) const;
    void forgetExpired(const QString &workspaceId, const QDateTime &now);
    // Notes the row under `key` as written (or gone); `inFile` whether the file holds it, for a
    // row not noted yet.
    void note(const QStringList &key, std::optional<Kept> kept, bool inFile);
    // The rows of a workspace in the file and noted, counted once and then as they change.
    qsizetype &countOf(const QString &workspaceId);
    void sweep(const QString &workspaceId, const QDateTime &now);
    std::shared_ptr<KeptTable> file() const { return m_file.lock(); }

    const QString m_run;
    bool m_keeping = false;
    std::weak_ptr<KeptTable> m_file;
    // The answers held in memory alone, oldest first, per workspace; and those of them recorded
    // since the last save.
    QHash<QString, QList<Kept>> m_held;
    QSet<QStringList> m_heldUnsaved;
    // The file's rows changed since the last save, and the order they were first changed in.
    QHash<QStringList, Pending> m_pending;
    QList<QStringList> m_order;
    QHash<QString, qsizetype> m_counts;
};

} // namespace LocalCloud
