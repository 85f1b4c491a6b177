/*
 * Probes the command-line tools for their versions, sends those with the catalog request and swaps
 * in the answer when it decodes. A second path asks one tool for its own model list, and models()
 * joins that list with the catalog's. Both paths run as coroutines that nobody awaits, so the
 * store can be destroyed while they wait; each checks a QPointer after a wait before touching
 * members. In-flight marks keep a second run of the same work from starting.
 */
#include "cli_catalog_store.h"

#include "agents/adapters/coding_tools.h"
#include "agents/adapters/launch_flag_screening.h"
#include "public_fetch.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>

namespace {

// Wraps a word in single quotes so the shell takes it literally. A quote inside closes the string,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'.
QString quoted(const QString &word)
{
    QString text = word;
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

CLICatalogStore::CLICatalogStore(QUrl apiBase, QNetworkAccessManager &network, Capture capture,
                                 const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_apiBase(std::move(apiBase))
    , m_network(network)
    , m_capture(std::move(capture))
    , m_clock(clock)
{ }

void CLICatalogStore::setCatalog(CLICatalog catalog)
{
    // An equal catalog is dropped here, so a refresh that brings nothing new sends no
    // catalogChanged.
    if (catalog == m_catalog)
        return;
    m_catalog = std::move(catalog);
    Q_EMIT catalogChanged();
}

void CLICatalogStore::refreshIfStale()
{
    // Monotonic time: a wall clock set back would hold refreshes off for as long.
    if (m_lastRefresh && m_clock.monotonicNow() - *m_lastRefresh < minRefreshInterval)
        return;
    if (m_inFlight)
        return;
    // Set before the call, since the coroutine runs at once up to its first wait and clears the
    // flag itself at its end.
    m_inFlight = true;
    doFetch();
}

std::optional<QString> CLICatalogStore::installedVersion(const QString &kind) const
{
    const auto found = m_installedVersions.constFind(kind);
    return found == m_installedVersions.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QUrl> CLICatalogStore::catalogUrl(const QUrl &apiBase,
                                                const QList<std::pair<QString, QString>> &versions)
{
    std::optional<QUrl> url = PublicFetch::url(apiBase, QStringLiteral("api/cli-catalog"));
    if (!url)
        return std::nullopt;
    QUrlQuery query;
    for (const auto &[kind, version] : versions)
        query.addQueryItem(kind, version);
    // With no known versions the URL stays without a query; kind "a" at version 1.2 gives ?a=1.2.
    if (!versions.isEmpty())
        url->setQuery(query);
    if (!url->isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<> CLICatalogStore::doFetch()
{
    QPointer<CLICatalogStore> self = this;
    QHash<QString, QString> installed;
    QList<std::pair<QString, QString>> versions;
    // The tools are probed one after another, so the versions keep the order of cliKinds(). A tool
    // with no executable name, a failed run or unreadable output is left out and does not stop the
    // fetch.
    for (const QString &kind : CodingTools::cliKinds()) {
        const std::optional<QString> executable = cliExecutableName(kind);
        if (!executable)
            continue;
        const QString line = quoted(*executable) + QStringLiteral(" --version");
        const CLIInvoke::CaptureResult result = co_await m_capture(line, CLIInvoke::probeTimeout);
        if (!self)
            co_return;
        if (!result.exitOK || !result.output)
            continue;
        if (const std::optional<QString> version = parseToolVersion(*result.output)) {
            installed.insert(kind, *version);
            versions.append({kind, *version});
        }
    }
    // Replaced as a whole, even when the request below fails, so a tool that no longer answers
    // loses its old version.
    m_installedVersions = installed;
    std::optional<CLICatalog> fetched;
    if (const std::optional<QUrl> url = catalogUrl(m_apiBase, versions)) {
        const std::optional<QByteArray> body
            = co_await PublicFetch::get(m_network, *url, requestTimeout);
        if (!self)
            co_return;
        if (body)
            fetched = decodeCLICatalogEnvelope(*body);
    }
    // The time is stamped only on success. After a failure the old catalog stays and the next
    // refreshIfStale() may try again without waiting out the interval.
    if (fetched) {
        setCatalog(std::move(*fetched));
        m_lastRefresh = m_clock.monotonicNow();
    }
    // Cleared before the signal, so a slot sees isFetching() as false and can start another fetch.
    m_inFlight = false;
    Q_EMIT fetchFinished();
}

void CLICatalogStore::loadLiveModels(const QString &kind)
{
    // An entry counts as an answer even when its list is empty, so a failed or refused kind is not
    // asked again.
    if (m_liveModels.contains(kind) || m_liveModelsInFlight.contains(kind))
        return;
    const LaunchSpec spec = m_catalog.effectiveLaunchSpec(kind);
    if (!spec.modelListArgs || spec.modelListArgs->isEmpty())
        return;
    const std::optional<QString> executable = cliExecutableName(kind);
    if (!executable)
        return;
    m_liveModelsInFlight.insert(kind);
    // The arguments may come from the server: a refused spec runs nothing.
    if (validateLaunchSpec(spec)) {
        m_liveModelsInFlight.remove(kind);
        m_liveModels.insert(kind, {});
        Q_EMIT liveModelsChanged();
        return;
    }
    QStringList words {quoted(*executable)};
    for (const QString &arg : std::as_const(*spec.modelListArgs))
        words.append(quoted(arg));
    doLoadLiveModels(kind, words.join(QLatin1Char(' ')));
}

QCoro::Task<> CLICatalogStore::doLoadLiveModels(QString kind, QString commandLine)
{
    QPointer<CLICatalogStore> self = this;
    const CLIInvoke::CaptureResult result
        = co_await m_capture(commandLine, CLIInvoke::probeTimeout);
    if (!self)
        co_return;
    QList<CLICatalogOption> models;
    if (result.exitOK && result.output)
        models = parseModelList(*result.output);
    // A failed run stores an empty list, which makes models() fall back to the catalog. The entry
    // goes in before the mark comes off, so the kind is covered by one of the two throughout.
    m_liveModels.insert(kind, models);
    m_liveModelsInFlight.remove(kind);
    Q_EMIT liveModelsChanged();
}

QList<CLICatalogOption> CLICatalogStore::models(const QString &kind) const
{
    const auto entry = m_catalog.kinds.constFind(kind);
    const QList<CLICatalogOption> listed
        = entry == m_catalog.kinds.cend() ? QList<CLICatalogOption>() : entry->models;
    const QList<CLICatalogOption> live = m_liveModels.value(kind);
    if (live.isEmpty())
        return listed;
    QList<CLICatalogOption> offered;
    // The tool decides which models are offered and in what order; the catalog only lends labels.
    // With live ids b, a and a catalog that labels just a, the result is b with the tool's label,
    // then a with the catalog's.
    for (const CLICatalogOption &tool : live) {
        QString label = tool.label;
        for (const CLICatalogOption &model : listed) {
            if (model.id == tool.id) {
                label = model.label;
                break;
            }
        }
        offered.append({tool.id, label, std::nullopt, std::nullopt});
    }
    return offered;
}
