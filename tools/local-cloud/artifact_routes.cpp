// Files of a workspace: raw uploads kept as "artifact" objects, and their bytes.
#include "artifacts.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "relationships.h"
#include "replies.h"
#include "routes.h"

namespace LocalCloud {

namespace {

// Object id -> the uploaded bytes. Reach it as state.area<ArtifactBytes>().
struct ArtifactBytes
{
    // The rows have the path {"bytes", object id}. keepUnder, restore and put all depend on that
    // shape, so a change to it has to be made in the three together.
    static inline const QString keptAs = QStringLiteral("artifact-bytes");
    void keep(KeptRows &rows) const { keepUnder({QStringLiteral("bytes")}, rows); }
    // Writes the rows that lie under `prefix`: {"bytes"} gives every upload, {"bytes", id} just
    // that one. An empty prefix or another first segment writes nothing, and so does an id without
    // bytes.
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        if (prefix.value(0) != QLatin1String("bytes"))
            return;
        if (prefix.size() > 1) {
            if (const auto found = bytes.constFind(prefix[1]); found != bytes.cend())
                rows.putBytes(prefix, *found);
            return;
        }
        for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
            rows.putBytes({QStringLiteral("bytes"), it.key()}, *it);
    }
    // Segment 1 of a row's path is the object id. The rows go straight into `bytes`, not through
    // `put`, so loading them does not mark them as changed.
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows())
            bytes.insert(row.segment(1), row.bytes);
    }
    ChangedRows &changedRows() { return changes; }
    void forgetKept() { bytes.clear(); }
    // The touched path must be the one keepUnder answers to, otherwise the changed upload would
    // not be found again under it.
    void put(const QString &objectId, const QByteArray &stored)
    {
        bytes.insert(objectId, stored);
        changes.touch({QStringLiteral("bytes"), objectId});
    }

    ChangedRows changes;
    // Written through `put`.
    QHash<QString, QByteArray> bytes;
};

HttpResponse upload(CloudState &state, const HttpRequest &request, const Caller &caller,
                    const Workspace &workspace)
{
    const QString filename = request.queryValue(QStringLiteral("filename")).value_or(QString());
    // A name of spaces alone is refused too, but an accepted name is stored untrimmed.
    if (filename.trimmed().isEmpty())
        return badRequest(request, QStringLiteral("An upload needs a filename."));
    QString mime = QString::fromUtf8(request.header("content-type")).trimmed();
    if (mime.isEmpty())
        mime = QStringLiteral("application/octet-stream");
    QJsonObject object = addArtifact(state, workspace.id, filename, mime, request.body);
    // An agent's key uploads as that agent: its file says who made it.
    if (caller.keyAgentId) {
        // addArtifact returned a copy, so the source is written into the stored object and the
        // copy is then taken again from there. Metadata that is already present is kept, as one
        // key is inserted into it.
        QJsonObject *stored = state.area<MemoryObjects>().find(
            workspace.id, object.value(QStringLiteral("id")).toString());
        QJsonObject metadata = stored->value(QStringLiteral("metadata")).toObject();
        metadata.insert(QStringLiteral("source"), *caller.keyAgentId);
        stored->insert(QStringLiteral("metadata"), metadata);
        object = *stored;
    }
    // The reply is the object's "content" (filename, mime, kind, size_bytes) with "object_id"
    // added, not the whole object. The addition is made on a copy and does not reach the stored
    // content.
    QJsonObject ref = object.value(QStringLiteral("content")).toObject();
    ref.insert(QStringLiteral("object_id"), object.value(QStringLiteral("id")));
    return ok(request, ref, {{"workspace_id", workspace.id}}, 201);
}

HttpResponse content(CloudState &state, const HttpRequest &request, const Caller &,
                     const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("object"));
    // The bytes are keyed by object id alone, so this lookup is what ties a request to its
    // workspace: an id that is not found there gets the 404 even when its bytes exist.
    const QJsonObject *object = state.area<MemoryObjects>().find(workspace.id, id);
    const auto &stored = state.area<ArtifactBytes>().bytes;
    // Tests for the entry and not for its size, so an upload of zero bytes is served as an empty
    // body.
    if (!object || !stored.contains(id))
        return notFound(request, QStringLiteral("No such file."));
    HttpResponse response;
    response.body = stored.value(id);
    response.contentType = object->value(QStringLiteral("content"))
                               .toObject()
                               .value(QStringLiteral("mime"))
                               .toString()
                               .toUtf8();
    return response;
}

} // namespace

// Picks "kind" from the mime type's prefix: "image/png" gives "image", "text/csv" gives "text" and
// "application/pdf" gives "file". The object is created before the bytes are put, because its id
// is their key.
QJsonObject addArtifact(CloudState &state, const QString &workspaceId, const QString &filename,
                        const QString &mime, const QByteArray &bytes)
{
    // Text files are read back as raw content; nothing extracts text from other files here.
    const QString kind = mime.startsWith(QLatin1String("image/")) ? QStringLiteral("image")
        : mime.startsWith(QLatin1String("text/"))                 ? QStringLiteral("text")
                                                                  : QStringLiteral("file");
    const QJsonObject content {{QStringLiteral("filename"), filename},
                               {QStringLiteral("mime"), mime},
                               {QStringLiteral("kind"), kind},
                               {QStringLiteral("size_bytes"), qint64(bytes.size())}};
    const QJsonObject object = state.area<MemoryObjects>().create(
        state, workspaceId, QStringLiteral("artifact"), filename, content);
    state.area<ArtifactBytes>().put(object.value(QStringLiteral("id")).toString(), bytes);
    return object;
}

QJsonObject addProducedArtifact(CloudState &state, const QString &workspaceId,
                                const QString &roomId, const QString &filename, const QString &mime,
                                const QByteArray &bytes, const std::optional<QString> &source)
{
    QJsonObject object = addArtifact(state, workspaceId, filename, mime, bytes);
    const QString id = object.value(QStringLiteral("id")).toString();
    if (source) {
        // Same order as in `upload`: change the stored object first, then copy it, so that the
        // returned object shows the source.
        QJsonObject *stored = state.area<MemoryObjects>().find(workspaceId, id);
        QJsonObject metadata = stored->value(QStringLiteral("metadata")).toObject();
        metadata.insert(QStringLiteral("source"), *source);
        stored->insert(QStringLiteral("metadata"), metadata);
        object = *stored;
    }
    state.area<Relationships>().add(state, workspaceId, roomId, id, QStringLiteral("produced"));
    return object;
}

void registerArtifactRoutes(LocalCloudServer &server)
{
    // `upload` takes the request body as the file itself, with its name in the query and its type
    // in the header.
    addWorkspaceRoute(server, "POST", QStringLiteral("/artifacts"), upload, BodyRule::bytes(),
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "GET", QStringLiteral("/artifacts/{object}/content"), content);
}

} // namespace LocalCloud
