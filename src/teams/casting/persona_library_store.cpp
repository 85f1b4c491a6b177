#include "persona_library_store.h"

#include "foundation/json_decoding.h"
#include "foundation/user_defaults.h"
#include "teams/catalog/public_fetch.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/recipe_json.h"
#include "teams/recipe_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace {

// id -> integer, every value a whole number; none for anything else.
std::optional<PersonaLibraryStore::Revisions> revisionsOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    PersonaLibraryStore::Revisions revisions;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<qint64> revision = Json::Decoder<qint64>::decode(it.value());
        if (!revision)
            return std::nullopt;
        revisions.insert(it.key(), *revision);
    }
    return revisions;
}

} // namespace

PersonaLibraryStore::PersonaLibraryStore(QUrl apiBase, QNetworkAccessManager &network,
                                         const TallowinKit::Clock &clock, UserDefaults &defaults,
                                         RecipeStore &recipes, QObject *parent)
    : QObject(parent)
    , m_apiBase(std::move(apiBase))
    , m_network(network)
    , m_clock(clock)
    , m_defaults(defaults)
    , m_recipes(recipes)
    , m_personas(bundledPersonas())
    , m_seenRevisions(loadSeenRevisions(defaults))
{ }

void PersonaLibraryStore::refreshIfStale()
{
    // Monotonic time: a wall clock set back would hold refreshes off for as long.
    if (m_lastRefresh && m_clock.monotonicNow() - *m_lastRefresh < minRefreshInterval)
        return;
    if (m_inFlight)
        return;
    m_inFlight = true;
    doRefreshIfStale();
}

QCoro::Task<> PersonaLibraryStore::doRefreshIfStale()
{
    QPointer<PersonaLibraryStore> self = this;
    co_await refresh();
    if (!self)
        co_return;
    m_inFlight = false;
    Q_EMIT fetchFinished();
}

QCoro::Task<> PersonaLibraryStore::refresh()
{
    QPointer<PersonaLibraryStore> self = this;
    const std::optional<QUrl> url
        = PublicFetch::url(m_apiBase, QStringLiteral("api/persona-library"));
    if (!url)
        co_return;
    const std::optional<QByteArray> body
        = co_await PublicFetch::get(m_network, *url, requestTimeout);
    if (!self || !body)
        co_return;
    std::optional<Library> library = decodeLibrary(*body);
    if (!library || library->personas.isEmpty())
        co_return;
    apply(std::move(*library));
}

void PersonaLibraryStore::apply(Library library)
{
    if (m_personas != library.personas) {
        m_personas = library.personas;
        Q_EMIT personasChanged();
    }
    if (m_version != library.version) {
        m_version = library.version;
        Q_EMIT versionChanged();
    }
    m_lastRefresh = m_clock.monotonicNow();
    if (m_catalogRevisions != library.revisions) {
        m_catalogRevisions = library.revisions;
        Q_EMIT catalogRevisionsChanged();
    }
    // The very first sync shows nothing as new.
    if (!m_seenRevisions && !m_catalogRevisions.isEmpty()) {
        m_seenRevisions = m_catalogRevisions;
        saveSeenRevisions(m_defaults, *m_seenRevisions);
        Q_EMIT seenRevisionsChanged();
    }
    m_recipes.replaceBundled(m_personas);
}

PersonaLibraryStore::RevisionDiff PersonaLibraryStore::revisionDiff(const Revisions &catalog,
                                                                    const Revisions &seen)
{
    RevisionDiff diff;
    for (auto it = catalog.cbegin(); it != catalog.cend(); ++it) {
        const auto known = seen.constFind(it.key());
        if (known == seen.cend())
            diff.added.append(it.key());
        else if (*known < it.value())
            diff.updated.append(it.key());
    }
    // The map walks its ids in ascending order: both lists come out sorted.
    return diff;
}

PersonaLibraryStore::NewAndUpdated PersonaLibraryStore::newAndUpdated() const
{
    const RevisionDiff diff
        = revisionDiff(m_catalogRevisions, m_seenRevisions.value_or(m_catalogRevisions));
    const auto personasOf = [this](const QStringList &ids) {
        QList<AgentRecipe> found;
        for (const QString &id : ids) {
            const auto persona
                = std::find_if(m_personas.cbegin(), m_personas.cend(),
                               [&id](const AgentRecipe &each) { return each.id == id; });
            if (persona != m_personas.cend())
                found.append(*persona);
        }
        return found;
    };
    return {personasOf(diff.added), personasOf(diff.updated)};
}

void PersonaLibraryStore::markAllSeen()
{
    const bool changed = m_seenRevisions != m_catalogRevisions;
    m_seenRevisions = m_catalogRevisions;
    saveSeenRevisions(m_defaults, m_catalogRevisions);
    if (changed)
        Q_EMIT seenRevisionsChanged();
}

std::optional<PersonaLibraryStore::Revisions>
PersonaLibraryStore::loadSeenRevisions(const UserDefaults &defaults)
{
    const QVariant stored = defaults.value(seenRevisionsKey);
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return revisionsOf(document.object());
}

void PersonaLibraryStore::saveSeenRevisions(UserDefaults &defaults, const Revisions &revisions)
{
    QJsonObject object;
    for (auto it = revisions.cbegin(); it != revisions.cend(); ++it)
        object.insert(it.key(), it.value());
    defaults.setValue(seenRevisionsKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<PersonaLibraryStore::Library>
PersonaLibraryStore::decodeLibrary(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject payload = data.toObject();
    const QJsonValue version = payload.value(QStringLiteral("version"));
    const QJsonValue personas = payload.value(QStringLiteral("personas"));
    if (!version.isString() || !personas.isArray())
        return std::nullopt;
    Library library;
    library.version = version.toString();
    // One persona that does not decode fails the whole library.
    for (const QJsonValue &item : personas.toArray()) {
        std::optional<AgentRecipe> persona = decodeAgentRecipe(item);
        if (!persona)
            return std::nullopt;
        library.personas.append(std::move(*persona));
    }
    const QJsonValue revisions = payload.value(QStringLiteral("revisions"));
    if (!revisions.isUndefined() && !revisions.isNull()) {
        std::optional<Revisions> read = revisionsOf(revisions);
        if (!read)
            return std::nullopt;
        library.revisions = std::move(*read);
    }
    return library;
}
