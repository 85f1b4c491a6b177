#pragma once

#include "memory/search/marrowql_result.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QUuid>

class APIClient;
class APIError;
class UserDefaults;

namespace TallowinKit {
class Clock;
}

enum class MarrowQLErrorClass { Parser, Capability, Authorization, Timeout, Network, Server };

// A failed console run, sorted into its class. Equal by class, message and raw detail.
struct MarrowQLError
{
    // The panel's tone of a class; the screen maps it to the kit's statuses.
    enum class Tone { Info, Warning, Error };
    struct Presentation
    {
        QString pillLabel;
        Tone tone;
        QString title;
        QString hint;
    };

    QUuid id;
    MarrowQLErrorClass classification = MarrowQLErrorClass::Server;
    QString message;
    QString raw;

    static MarrowQLError classify(const APIError &error);
    static const Presentation &presentation(MarrowQLErrorClass classification);
    bool operator==(const MarrowQLError &other) const
    {
        return classification == other.classification && message == other.message
            && raw == other.raw;
    }
};

// One of the console's built-in example queries.
struct MarrowQLExample
{
    QUuid id;
    QString title;
    QString summary;
    QString query;

    static const QList<MarrowQLExample> &all();
    static const QString &defaultQuery();
};

struct MarrowQLHistoryEntry
{
    QUuid id;
    QString query;
    QDateTime ranAt;
    bool operator==(const MarrowQLHistoryEntry &) const = default;
};

// The queries run successfully in a workspace, most recent first, 25 at most, kept in the user
// defaults under "tallowin.marrowql.history." + workspace id as the bytes of a JSON array
// ({"id": upper-case UUID, "query", "ranAt": seconds since 2001-01-01 UTC}) so client-state
// sync can carry them between clients. Main thread.
class MarrowQLHistoryStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 25;
    static inline const QString keyPrefix = QStringLiteral("tallowin.marrowql.history.");

    MarrowQLHistoryStore(UserDefaults &defaults, TallowinKit::Clock &clock,
                         QObject *parent = nullptr);

    const QList<MarrowQLHistoryEntry> &entries() const { return m_entries; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    // A stored value that does not read whole is an empty list (and stays until the next save).
    void load(const QString &workspaceId);
    void record(const QString &query);
    void save(const QString &workspaceId);
    void clear();

    static QByteArray encode(const QList<MarrowQLHistoryEntry> &entries);
    static std::optional<QList<MarrowQLHistoryEntry>> decode(const QByteArray &bytes);

Q_SIGNALS:
    void entriesChanged();

private:
    void setEntries(QList<MarrowQLHistoryEntry> entries);

    UserDefaults &m_defaults;
    TallowinKit::Clock &m_clock;
    QList<MarrowQLHistoryEntry> m_entries;
    std::optional<QString> m_workspaceId;
};

// The console's model: the editor text, one run at a time against the workspace query
// endpoint, the last result or classified error, the round trip measured on the injected
// monotonic clock, and the history of successful runs. A run applies its outcome only while
// `generation` still holds its value. Main thread.
class MarrowQLConsoleModel final : public QObject
{
    Q_OBJECT
public:
    MarrowQLConsoleModel(APIClient &api, MarrowQLHistoryStore &history, TallowinKit::Clock &clock,
                         QString initialQuery, QObject *parent = nullptr);

    const QString &queryText() const { return m_queryText; }
    void setQueryText(const QString &text);
    const std::optional<MarrowQueryResult> &result() const { return m_result; }
    // Counts the answers applied, so a screen can tell a new answer from the last one.
    int resultRevision() const { return m_resultRevision; }
    const std::optional<MarrowQLError> &error() const { return m_error; }
    bool isRunning() const { return m_isRunning; }
    // Seconds.
    const std::optional<double> &lastRunDuration() const { return m_lastRunDuration; }
    MarrowQLHistoryStore &history() const { return m_history; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    APIClient &api() const { return m_api; }
    bool canRun() const;

    void run();
    // Stops waiting for the run in flight; it ends quietly.
    void cancel();
    void setWorkspace(const QString &workspaceId);

Q_SIGNALS:
    void queryTextChanged();
    void stateChanged(); // result, error, running or duration

private:
    QCoro::Task<> doRun(QString query, QString workspaceId, int generation,
                        TallowinKit::CancellationToken cancellation);

    APIClient &m_api;
    MarrowQLHistoryStore &m_history;
    TallowinKit::Clock &m_clock;
    QString m_queryText;
    std::optional<MarrowQueryResult> m_result;
    std::optional<MarrowQLError> m_error;
    bool m_isRunning = false;
    std::optional<double> m_lastRunDuration;
    std::optional<QString> m_workspaceId;
    TallowinKit::CancellationToken m_runCancellation;
    int m_generation = 0;
    int m_resultRevision = 0;
};
