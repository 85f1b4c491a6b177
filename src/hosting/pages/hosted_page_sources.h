#pragma once

#include "hosting/pages/hosted_page_transformer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class APIClient;

// Where a page's files come from: a folder on this computer, the workspace's artifacts, or the
// agent's working copy of an uploaded page found on disk.
namespace HostedPageSources {

// A regular file inside `root`, reached through no symbolic link at all (inside or outside the
// folder), of at most `maxFileBytes`. Reads the disk at each call.
class Folder final : public HostedPageTransformer::Source
{
public:
    Folder(QString root, qint64 maxFileBytes);
    std::optional<QByteArray> read(const QString &path) const override;

private:
    QString m_root;
    qint64 m_maxFileBytes;
};

// A sibling artifact a page may load.
struct Candidate
{
    QString objectId;
    QString filename;
    bool operator==(const Candidate &) const = default;
};

// The one candidate named as the address's last component; none when none or several are.
std::optional<Candidate> pick(const QString &path, const QList<Candidate> &candidates);

// Folders the working-copy search never enters (besides every folder starting with ".").
const QStringList &skippedFolderNames();
// Items the working-copy search examines at most.
inline constexpr int locateItemCap = 20000;

// The path, relative to `folder`, of a file named `filename` whose SHA-256 is `digest` (64
// lower-case hex digits); never follows a link. Synchronous disk work: run it off the main
// thread.
std::optional<QString> locate(const QString &filename, const QString &digest,
                              const QString &folder);

} // namespace HostedPageSources

// The content of a workspace artifact, by its object id; none on any failure.
class HostedPageArtifactFetcher
{
public:
    HostedPageArtifactFetcher(APIClient &api, QString workspaceId);
    QCoro::Task<std::optional<QByteArray>> fetch(QString objectId) const;

private:
    APIClient &m_api;
    QString m_workspaceId;
};
