#pragma once

// A stand-in of the platform's public status page on 127.0.0.1: "api/v2/status.json",
// "api/v2/components.json" and "api/v2/incidents/unresolved.json", each answered from what a
// test sets (or with a status of its own), a request held until the test lets it go, and every
// request counted.
#include "http_message.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <memory>

namespace LocalCloud {
class HttpServer;
}

namespace TestSupport {

class StatusPageStandIn final : public QObject
{
    Q_OBJECT
public:
    static inline const QString statusDocument = QStringLiteral("api/v2/status.json");
    static inline const QString componentsDocument = QStringLiteral("api/v2/components.json");
    static inline const QString incidentsDocument
        = QStringLiteral("api/v2/incidents/unresolved.json");

    // All well: indicator "none", the six watched components operational, no incident.
    StatusPageStandIn();
    ~StatusPageStandIn() override;

    QString baseURL() const;

    static QJsonObject component(const QString &name, const QString &status, bool group = false);
    static QJsonObject incident(const QString &name, const QString &impact,
                                const QStringList &components = {});
    // The six watched components, every one "operational".
    static QJsonArray operationalComponents();

    void setIndicator(const QString &indicator);
    void setComponents(QJsonArray components);
    void setIncidents(QJsonArray incidents);
    // A whole page: the indicator, the watched components operational but `affected` in
    // `componentStatus`, and one incident on them.
    void seed(const QString &indicator, const QStringList &affected, const QString &componentStatus,
              const QString &incidentName, const QString &impact);
    // A document answered with this status and body instead (an empty body for an error).
    void answer(const QString &document, int status, QByteArray body = {});
    // The next request of the document waits until the gate opens; later ones do not.
    std::shared_ptr<LocalCloud::ReplyGate> holdNext(const QString &document);

    int count(const QString &document) const { return m_counts.value(document); }
    int requestCount() const;

private:
    LocalCloud::HttpResponse respond(LocalCloud::HttpRequest &request);

    std::unique_ptr<LocalCloud::HttpServer> m_server;
    QString m_indicator = QStringLiteral("none");
    QJsonArray m_components;
    QJsonArray m_incidents;
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };
    QHash<QString, Answer> m_answers;
    QHash<QString, std::shared_ptr<LocalCloud::ReplyGate>> m_holds;
    QHash<QString, int> m_counts;
};

} // namespace TestSupport
