#pragma once

#include "coordination/ports/agent_recipe.h"
#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class RecipeStore;
class UserDefaults;

// The server's persona library for the run: the built-in personas until a fetch succeeds, then
// the served ones (handed to the recipe store as its built-ins), with each persona's revision
// and the revisions the person has seen. At most one fetch every 30 minutes; a failed or empty
// fetch changes nothing and is tried again at the next request. Nothing fetched is kept on
// disk; the seen revisions live in the user defaults. Main thread.
class PersonaLibraryStore final : public QObject
{
    Q_OBJECT

public:
    using Revisions = QMap<QString, qint64>;

    static constexpr TallowinKit::Milliseconds minRefreshInterval = std::chrono::seconds(1800);
    static constexpr TallowinKit::Milliseconds requestTimeout = std::chrono::seconds(10);
    static inline const QString seenRevisionsKey = QStringLiteral("tw.personaCatalog.seen");

    // `apiBase`: the cloud's base URL; "api/persona-library" is appended to its path.
    PersonaLibraryStore(QUrl apiBase, QNetworkAccessManager &network,
                        const TallowinKit::Clock &clock, UserDefaults &defaults,
                        RecipeStore &recipes, QObject *parent = nullptr);

    const QList<AgentRecipe> &personas() const { return m_personas; }
    const QString &version() const { return m_version; }
    const Revisions &catalogRevisions() const { return m_catalogRevisions; }
    const std::optional<Revisions> &seenRevisions() const { return m_seenRevisions; }
    bool isFetching() const { return m_inFlight; }

    // Starts a fetch unless one runs or the last applied one is under 30 minutes old.
    void refreshIfStale();
    // Fetches the library and applies it; never fails.
    QCoro::Task<> refresh();

    struct NewAndUpdated
    {
        QList<AgentRecipe> added;
        QList<AgentRecipe> updated;
    };
    // The personas new or raised since the seen revisions, each list in ascending id order.
    NewAndUpdated newAndUpdated() const;
    void markAllSeen();

    struct RevisionDiff
    {
        QStringList added;
        QStringList updated;
        bool operator==(const RevisionDiff &) const = default;
    };
    // Ids of `catalog` that `seen` lacks (new) or holds lower (updated), sorted.
    static RevisionDiff revisionDiff(const Revisions &catalog, const Revisions &seen);

    // The stored seen revisions: JSON bytes of id -> integer; none when missing or unreadable.
    static std::optional<Revisions> loadSeenRevisions(const UserDefaults &defaults);
    static void saveSeenRevisions(UserDefaults &defaults, const Revisions &revisions);

    // A served library: {"data": {"version", "personas", "revisions"?}}, every persona strict.
    struct Library
    {
        QString version;
        QList<AgentRecipe> personas;
        Revisions revisions;
    };
    static std::optional<Library> decodeLibrary(const QByteArray &body);

Q_SIGNALS:
    void personasChanged();
    void versionChanged();
    void catalogRevisionsChanged();
    void seenRevisionsChanged();
    // A started fetch ended, applied or not.
    void fetchFinished();

private:
    QCoro::Task<> doRefreshIfStale();
    void apply(Library library);

    const QUrl m_apiBase;
    QNetworkAccessManager &m_network;
    const TallowinKit::Clock &m_clock;
    UserDefaults &m_defaults;
    RecipeStore &m_recipes;
    QList<AgentRecipe> m_personas;
    QString m_version = QStringLiteral("bundled");
    Revisions m_catalogRevisions;
    std::optional<Revisions> m_seenRevisions;
    std::optional<TallowinKit::Milliseconds> m_lastRefresh; // monotonic
    bool m_inFlight = false;
};
