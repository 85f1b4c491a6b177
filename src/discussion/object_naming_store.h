#pragma once

#include "discussion/discussion_object_links.h"
#include "discussion/ports/object_titling.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;

// The titles and kind words of the objects that messages mention, for the selected workspace,
// each title as `ObjectTitling` reads it when asked (so a name it reads, fetched later, shows at
// the next redraw); every place the conversation names an object asks here. Views read what is
// known, prefetch the ids they are about to show (fetched 120 ms later in
// batches of 4 at once) and redraw on `resolvedChanged`. An id that got no naming is never
// fetched again until the next reset; results of a fetch begun before a reset are dropped. The
// composition root owns the one store and binds it to each selected workspace. Main thread.
class ObjectNamingStore final : public QObject
{
    Q_OBJECT
public:
    using Naming = DiscussionObjectLinks::Naming;
    // Never fails: every failure is no naming.
    using Fetch = std::function<QCoro::Task<std::optional<Naming>>(QString objectId)>;

    static constexpr TallowinKit::Milliseconds flushDelay {120};
    static constexpr int batchSize = 4;

    explicit ObjectNamingStore(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~ObjectNamingStore() override;

    std::optional<Naming> naming(const QString &objectId) const;
    QHash<QString, Naming> resolved() const;
    // A title known only as stored (a message's own word for what it links), read the same way.
    QString titled(const QString &type, const QString &storedTitle) const;
    // Installed by the screens' composition, which reads names from this store: the cycle the
    // hooks close.
    ObjectTitling &titling() { return m_titling; }
    // Raised at each reset, each single naming stored and each batch that stored any.
    int namingVersion() const { return m_namingVersion; }
    bool isUnresolved(const QString &objectId) const { return m_unresolved.contains(objectId); }
    int queuedCount() const { return int(m_queued.size()); }

    // Queues the ids not yet known, queued, in flight or unresolved; fetched after 120 ms.
    void prefetch(const QStringList &objectIds);
    // The known naming, or this one id fetched at once.
    QCoro::Task<std::optional<Naming>> resolve(QString objectId);
    // Forgets everything of the current workspace.
    void reset();
    // Binds the store to a workspace's objects through `api`; none unbinds it. Ids queued before
    // the first binding are kept for it.
    void configure(APIClient *api, const std::optional<QString> &workspaceId);
    // Installs the fetch directly.
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

    // GET ".../objects/<id>": its stored title and type, its kind word, and whether it opens in
    // place (type exactly "artifact"); none on any failure.
    static QCoro::Task<std::optional<Naming>> fetchNaming(APIClient &api, QString workspaceId,
                                                          QString objectId);

Q_SIGNALS:
    void resolvedChanged();

private:
    Naming named(const Naming &stored) const;
    // Stores a fetched naming and queues what its title reads the names of.
    void store(const QString &objectId, const Naming &stored);
    void scheduleFlush();
    QCoro::Task<> flushAfterDelay(TallowinKit::CancellationToken cancel);
    QCoro::Task<> flush();

    TallowinKit::Sleeper &m_sleeper;
    ObjectTitling m_titling;
    mutable bool m_titlingActive = false;
    QHash<QString, Naming> m_resolved; // as fetched
    int m_namingVersion = 0;
    QSet<QString> m_inFlight;
    QSet<QString> m_unresolved;
    QStringList m_queued; // in order of queuing, each once
    TallowinKit::CancellationToken m_flushTask;
    // None while the store is bound to no workspace: ids wait in the queue.
    std::optional<Fetch> m_fetch;
    int m_workspaceEpoch = 0;
};
