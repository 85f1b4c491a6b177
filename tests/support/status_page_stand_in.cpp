/*
 * Answers HTTP requests with JSON built from an indicator, a component list and an incident list
 * that setters replace at any time. Each request goes through respond(), which names the document
 * from the path, counts it, takes a waiting gate and then prefers a fixed answer over the built
 * bodies. seed() sets all three parts of the page in one call but leaves fixed answers, gates and
 * counts as they are.
 */
#include "status_page_stand_in.h"

#include "http_server.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace TestSupport {

StatusPageStandIn::StatusPageStandIn()
    : m_server(std::make_unique<LocalCloud::HttpServer>(
        [this](LocalCloud::HttpRequest &request) { return respond(request); },
        [](const LocalCloud::HttpRequest &, LocalCloud::HttpServer::UpgradeCheck *,
           LocalCloud::HttpServer::UpgradeAccepted *) { return false; }))
    , m_components(operationalComponents())
{
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(m_server->listen());
}

// Defined here because the header only forward-declares HttpServer, and unique_ptr needs the
// complete type to delete it.
StatusPageStandIn::~StatusPageStandIn() = default;

QString StatusPageStandIn::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
}

QJsonObject StatusPageStandIn::component(const QString &name, const QString &status, bool group)
{
    return {{"id", name.toLower()},
            {"name", name},
            {"status", status},
            {"group", group},
            {"position", 1}};
}

QJsonObject StatusPageStandIn::incident(const QString &name, const QString &impact,
                                        const QStringList &components)
{
    // Components listed in an incident read "degraded_performance" whatever the component list
    // says: seeding D1 as "major_outage" still lists it here as degraded.
    QJsonArray listed;
    for (const QString &component : components)
        listed.append(QJsonObject {{"name", component}, {"status", "degraded_performance"}});
    return {
        {"name", name}, {"impact", impact}, {"status", "investigating"}, {"components", listed}};
}

QJsonArray StatusPageStandIn::operationalComponents()
{
    QJsonArray components;
    for (const char *name : {"API", "D1", "CDN/Cache", "Access", "Authoritative DNS", "Dashboard"})
        components.append(component(QString::fromLatin1(name), QStringLiteral("operational")));
    return components;
}

void StatusPageStandIn::setIndicator(const QString &indicator)
{
    m_indicator = indicator;
}

void StatusPageStandIn::setComponents(QJsonArray components)
{
    m_components = std::move(components);
}

void StatusPageStandIn::setIncidents(QJsonArray incidents)
{
    m_incidents = std::move(incidents);
}

void StatusPageStandIn::seed(const QString &indicator, const QStringList &affected,
                             const QString &componentStatus, const QString &incidentName,
                             const QString &impact)
{
    m_indicator = indicator;
    QJsonArray components;
    // Starts from a fresh operational list, so earlier setComponents() changes are dropped. A name
    // in `affected` outside that list changes no row, yet the incident still lists it.
    for (const QJsonValue &row : operationalComponents()) {
        QJsonObject object = row.toObject();
        if (affected.contains(object.value("name").toString()))
            object.insert("status", componentStatus);
        components.append(object);
    }
    m_components = components;
    m_incidents = QJsonArray {incident(incidentName, impact, affected)};
}

void StatusPageStandIn::answer(const QString &document, int status, QByteArray body)
{
    // Stays in force for every later request of the document; a second call replaces the first.
    m_answers.insert(document, {status, std::move(body)});
}

std::shared_ptr<LocalCloud::ReplyGate> StatusPageStandIn::holdNext(const QString &document)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // One gate per document: holding again before a request comes replaces the earlier gate.
    m_holds.insert(document, gate);
    return gate;
}

int StatusPageStandIn::requestCount() const
{
    int total = 0;
    for (int count : m_counts)
        total += count;
    return total;
}

LocalCloud::HttpResponse StatusPageStandIn::respond(LocalCloud::HttpRequest &request)
{
    // Segments "api", "v2", "status.json" give "api/v2/status.json", without a leading slash, as
    // the document constants are written.
    const QString document = request.segments.join(QLatin1Char('/'));
    // Counted before any answer is chosen, so held, fixed and 404 replies count too.
    m_counts[document] += 1;
    LocalCloud::HttpResponse response;
    // take() removes the gate, so just one request gets it; without a gate the pointer is null.
    response.heldBy = m_holds.take(document);
    if (m_answers.contains(document)) {
        response.status = m_answers.value(document).status;
        response.body = m_answers.value(document).body;
        return response;
    }
    QJsonObject body;
    if (document == statusDocument)
        body
            = {{"page", QJsonObject {{"id", "stand-in"}, {"name", "Cloudflare"}}},
               {"status",
                QJsonObject {{"indicator", m_indicator}, {"description", "As the stand-in says"}}}};
    else if (document == componentsDocument)
        body = {{"components", m_components}};
    else if (document == incidentsDocument)
        body = {{"incidents", m_incidents}};
    else {
        response.status = 404;
        body = {{"error", "not found"}};
    }
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace TestSupport
