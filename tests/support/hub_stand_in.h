#pragma once

// A stand-in of the public model hub's anonymous interface on 127.0.0.1: a repository's file
// list at a revision ("api/models/<namespace>/<name>/revision/<revision>", with each file's size)
// and each file ("<namespace>/<name>/resolve/<revision>/<path>"). It records every request, and
// a test can answer any file or listing its own way (a status, silence, chunks at a pace).
#include "vendor_stand_ins.h"

#include <QMap>

namespace TestSupport {

class HubStandIn final : public QObject
{
    Q_OBJECT
public:
    // A repository's files by name.
    using Files = QMap<QString, QByteArray>;

    HubStandIn();
    ~HubStandIn() override;

    QString baseURL() const;

    // A tiny model: a configuration, a tokenizer with a chat template, weights of a few
    // kilobytes, and a read-me the loader does not want.
    static Files tinyModel();

    void addRepository(const QString &repoId, Files files);
    // The way the listing of a repository, or one of its files, is answered instead.
    void answerListing(const QString &repoId, VendorAnswer answer);
    void answerFile(const QString &repoId, const QString &file, VendorAnswer answer);

    // Requests for a repository's listing, and for one of its files.
    int listings(const QString &repoId) const;
    int downloads(const QString &repoId, const QString &file) const;
    int requestCount() const { return int(m_received.size()); }

private:
    LocalCloud::HttpResponse respond(LocalCloud::HttpRequest &request);

    std::unique_ptr<LocalCloud::HttpServer> m_server;
    QHash<QString, Files> m_repositories;
    QHash<QString, VendorAnswer> m_answers; // by "<repo>" for listings, "<repo>:<file>" for files
    QList<QString> m_received; // the same keys, in arrival order
};

} // namespace TestSupport
