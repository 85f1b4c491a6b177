// The hosted-projects resource of the signed-in user: the policy, projects, deployments checked
// against the path rules and limits, file uploads checked against their manifest entry, and the
// sites of active projects.
#include "cloud_state.h"
#include "hosted_projects.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include "hosting/hosted_path_rules.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace LocalCloud {

namespace {

// Answers a signed-in owner's calls on hosted projects, keeps those projects as rows for the state
// file and serves the files of active sites. A deployment takes three steps: startDeployment
// checks a manifest and opens an upload window, upload takes the listed files one by one, and
// activate makes the deployment live once the count is complete. Routes holds no data of its own:
// the projects live in the HostedProjects area of the CloudState, whose find notes a project as
// changed before handing it out. Lookups go through an index by id, label and owner, made again
// when the list's length no longer matches it. restore rebuilds the list from the rows that keep
// wrote.
const QString projectsRoot = QStringLiteral("/api/hosted-projects");

// Id128 gives the UUID as 32 hexadecimal digits without braces or hyphens, so "hp_" makes an id of
// 35 characters that fits in a path segment as it is.
QString hexId(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// Milliseconds since the epoch as a double, the form in which deployments hold their times and
// JSON carries numbers. It reads the state's clock, so an upload window is measured on the same
// clock that opened it.
double nowMs(const CloudState &state)
{
    return double(state.now().toMSecsSinceEpoch());
}

HttpResponse invalidState(const HttpRequest &request, const QString &message)
{
    // 409: the request is well formed, but the project or deployment is not in a state that allows
    // it. The message is a short word such as "not_pending", not a sentence.
    return failure(request, 409, QStringLiteral("invalid_state"), message);
}

// 422: the manifest, or a file measured against it, is at fault rather than the project's state.
HttpResponse invalidManifest(const HttpRequest &request, const QString &message)
{
    return failure(request, 422, QStringLiteral("invalid_manifest"), message);
}

// A DNS label from a name, unique among the projects.
QString labelFor(HostedProjects &hosted, const QString &name)
{
    // Only a-z and 0-9 are kept; a run of anything else becomes one hyphen, and none is put at the
    // start. "Café Menu" gives "caf-menu": the é adds the hyphen and the space after it adds
    // nothing.
    QString label;
    for (const QChar c : name.toLower()) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (plain)
            label += c;
        else if (!label.isEmpty() && !label.endsWith(u'-'))
            label += u'-';
    }
    // The cut can fall just after a hyphen, and a name can end in a character that became one, so
    // trailing hyphens are removed after cutting and not before.
    label = label.left(40);
    while (label.endsWith(u'-'))
        label.chop(1);
    // A name without a single ASCII letter or digit leaves nothing to build on, so it falls back
    // to a fixed word.
    if (label.isEmpty())
        label = QStringLiteral("site");
    // The first project of a name gets the bare label and later ones a number: "site", "site-2",
    // "site-3". The number is added after the cut to 40, so it is never cut off itself. Deleted
    // projects still in the list hold their labels too.
    QString unique = label;
    for (int n = 2; hosted.withLabel(unique); ++n)
        unique = label + u'-' + QString::number(n);
    return unique;
}

// The handlers of the API routes. One instance is shared by the registered handlers, and it holds
// nothing but the reference to the state, so the state has to outlive them.
struct Routes
{
    CloudState &state;

    HostedProjects &hosted() { return state.area<HostedProjects>(); }

    // Finds the project named by "{id}" in the path, for this caller only. An unknown id and
    // another owner's project both give null, so the routes answer the two cases alike. The lookup
    // goes through find and so also records the project for the next save, even when the route
    // only reads it.
    HostedProject *project(const HttpRequest &request, const Caller &caller)
    {
        return hosted().find(request.param(QStringLiteral("id")), caller.userId);
    }

    QJsonObject policyJson()
    {
        const HostedProjects::Limits &l = hosted().limits;
        QJsonObject limits {{QStringLiteral("maxProjectsPerOwner"), l.maxProjectsPerOwner},
                            {QStringLiteral("maxSiteBytes"), l.maxSiteBytes},
                            {QStringLiteral("maxFiles"), l.maxFiles},
                            {QStringLiteral("maxFileBytes"), l.maxFileBytes},
                            {QStringLiteral("maxDataBytesPerProject"), l.maxDataBytesPerProject},
                            {QStringLiteral("recoveryDays"), l.recoveryDays}};
        // The two page limits are optional, and an unset one is left out of the answer rather than
        // sent as zero or null.
        if (l.maxPageFiles)
            limits.insert(QStringLiteral("maxPageFiles"), *l.maxPageFiles);
        if (l.maxPageBytes)
            limits.insert(QStringLiteral("maxPageBytes"), *l.maxPageBytes);
        return limits;
    }

    // Counts the owner's projects against the limit. One being deleted does not count, so removing
    // a project frees its place at once, though it stays in the list and can be restored.
    qint64 liveCount(const QString &userId)
    {
        const QList<qsizetype> places = hosted().placesOfOwner(userId);
        return std::count_if(places.cbegin(), places.cend(), [&](qsizetype at) {
            const HostedProject &p = hosted().projects.at(at);
            return p.state != QLatin1String("deleted") && p.state != QLatin1String("deleting");
        });
    }

    HttpResponse policy(const HttpRequest &request, const Caller &caller)
    {
        if (!hosted().offered)
            return notFound(request);
        const qint64 used = liveCount(caller.userId);
        return ok(request,
                  QJsonObject {{QStringLiteral("policy"), policyJson()},
                               {QStringLiteral("hosting_domain"), hosted().hostingDomain},
                               {QStringLiteral("public_enabled"), hosted().publicEnabled},
                               {QStringLiteral("projects_used"), used},
                               {QStringLiteral("projects_free"),
                                std::max<qint64>(0, hosted().limits.maxProjectsPerOwner - used)}});
    }

    HttpResponse list(const HttpRequest &request, const Caller &caller)
    {
        if (!hosted().offered)
            return notFound(request);
        // The projects are reached by their places and not through find, so listing them does not
        // record them as changed.
        QJsonArray projects;
        for (const qsizetype at : hosted().placesOfOwner(caller.userId))
            projects.append(hosted().projectJson(hosted().projects[at]));
        return ok(request, projects);
    }

    HttpResponse create(const HttpRequest &request, const Caller &caller)
    {
        const std::optional<QJsonObject> body = request.jsonBody();
        // A body that is no JSON object is refused here, before its fields are read.
        if (!body)
            return badRequest(request, QStringLiteral("The body must be an object."));
        const QString name = body->value(QLatin1String("name")).toString().trimmed();
        const QString visibility = body->value(QLatin1String("visibility")).toString();
        if (name.isEmpty() || name.size() > 80)
            return badRequest(request,
                              QStringLiteral("A project needs a name of 1 to 80 characters."));
        // A missing or non-text visibility reads as an empty string and is refused with the rest:
        // the caller has to choose, there is no default.
        if (visibility != QLatin1String("private") && visibility != QLatin1String("public"))
            return badRequest(request, QStringLiteral("visibility is private or public."));
        if (visibility == QLatin1String("public") && !hosted().publicEnabled)
            return forbidden(request, QStringLiteral("public_disabled"));
        // Checked before anything is built, so a refused call leaves no project behind. With a
        // limit of 3, the owner's third project is accepted at a count of 2 and the fourth is
        // refused at 3.
        if (liveCount(caller.userId) >= hosted().limits.maxProjectsPerOwner)
            return failure(request, 409, QStringLiteral("limit_reached"),
                           QStringLiteral("You have as many projects as you may."));
        HostedProject project;
        project.id = hexId(QStringLiteral("hp_"));
        project.ownerUserId = caller.userId;
        project.name = name;
        // Looking for a free label also brings the index up to date, which lets added extend it
        // below instead of having it made again.
        project.label = labelFor(hosted(), name);
        project.visibility = visibility;
        project.createdAt = state.timestamp();
        if (body->value(QLatin1String("origin_workspace_id")).isString())
            project.originWorkspaceId
                = body->value(QLatin1String("origin_workspace_id")).toString();
        // The list stores a copy, so added has to be given the list's own element: it compares
        // addresses to see that the project is the last one. Passing the local variable would miss
        // the quick path.
        hosted().projects.append(project);
        hosted().added(hosted().projects.last());
        return ok(request, hosted().projectJson(hosted().projects.last()), {}, 201);
    }

    HttpResponse read(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        return ok(request, hosted().projectJson(*found));
    }

    HttpResponse change(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        const std::optional<QJsonObject> body = request.jsonBody();
        if (!body)
            return badRequest(request, QStringLiteral("The body must be an object."));
        // A PATCH touches only the fields the body contains; an absent field keeps its value, and
        // an empty object changes nothing.
        if (body->contains(QLatin1String("name"))) {
            const QString name = body->value(QLatin1String("name")).toString().trimmed();
            if (name.isEmpty() || name.size() > 80)
                return badRequest(request, QStringLiteral("A name has 1 to 80 characters."));
            // The label is not made again from the new name, so the site's address stays the same
            // when a project is renamed.
            found->name = name;
        }
        if (body->contains(QLatin1String("visibility"))) {
            const QString visibility = body->value(QLatin1String("visibility")).toString();
            if (visibility != QLatin1String("private") && visibility != QLatin1String("public"))
                return badRequest(request, QStringLiteral("visibility is private or public."));
            if (visibility == QLatin1String("public") && !hosted().publicEnabled)
                return forbidden(request, QStringLiteral("public_disabled"));
            found->visibility = visibility;
        }
        if (body->contains(QLatin1String("visitor_writes"))) {
            // The type is checked first because toBool turns anything that is not a boolean into
            // false, which would silently switch visitor writes off.
            if (!body->value(QLatin1String("visitor_writes")).isBool())
                return badRequest(request, QStringLiteral("visitor_writes is true or false."));
            found->visitorWrites = body->value(QLatin1String("visitor_writes")).toBool();
        }
        return ok(request, hosted().projectJson(*found));
    }

    HttpResponse remove(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        // A second delete must be refused: it would store "deleting" as the state to go back to,
        // and a restore would then never leave it.
        if (found->state == QLatin1String("deleting") || found->state == QLatin1String("deleted"))
            return invalidState(request, QStringLiteral("already_deleted"));
        // Saved before the state is overwritten, since restore reads it to bring the project back
        // as active or unpublished.
        found->stateBeforeDelete = found->state;
        // Deleting until its recovery days are over (the stand-in never removes it for good),
        // and restorable all that time.
        found->state = QStringLiteral("deleting");
        found->purgeAt = wireTimestamp(state.now().addDays(hosted().limits.recoveryDays));
        return ok(request, hosted().projectJson(*found));
    }

    // One handler for three routes, told apart by the word bound at registration. The last branch
    // takes any word other than the first two, which with the registered words is "restore".
    HttpResponse action(const HttpRequest &request, const Caller &caller, const QString &word)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        // This is a reference to the project's state, not a copy: it changes with the assignments
        // below, so each branch tests it before assigning.
        const QString &now = found->state;
        if (word == QLatin1String("unpublish")) {
            if (now != QLatin1String("active"))
                return invalidState(request, QStringLiteral("not_active"));
            found->state = QStringLiteral("unpublished");
        } else if (word == QLatin1String("republish")) {
            if (now != QLatin1String("unpublished"))
                return invalidState(request, QStringLiteral("not_unpublished"));
            found->state = QStringLiteral("active");
        } else {
            if (now != QLatin1String("deleted") && now != QLatin1String("deleting"))
                return invalidState(request, QStringLiteral("not_deleted"));
            // The state before the deletion is empty when the project did not come to it through
            // remove, for example when it was seeded as deleted. It then comes back unpublished,
            // and its owner has to republish it.
            found->state = found->stateBeforeDelete.isEmpty() ? QStringLiteral("unpublished")
                                                              : found->stateBeforeDelete;
            // Without this the restored project would still announce a removal date in its JSON.
            found->purgeAt.reset();
        }
        return ok(request, hosted().projectJson(*found));
    }

    // Swaps the live deployment with the one before it. With A active and B previous, the result
    // is B active and A previous, so a second rollback returns to A.
    HttpResponse rollback(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        if (found->state != QLatin1String("active") || !found->previousDeploymentId)
            return invalidState(request, QStringLiteral("nothing_to_restore"));
        // Both deployments are looked up before either is changed, so a previous id that names no
        // deployment is refused with the project untouched.
        HostedDeployment *previous = found->deployment(*found->previousDeploymentId);
        HostedDeployment *active
            = found->activeDeploymentId ? found->deployment(*found->activeDeploymentId) : nullptr;
        if (!previous)
            return invalidState(request, QStringLiteral("nothing_to_restore"));
        if (active)
            active->state = QStringLiteral("previous");
        previous->state = QStringLiteral("active");
        previous->activatedAt = nowMs(state);
        // The ids are swapped together with the states set above; serving goes by the id, while
        // the deployment list shows the states, so the two have to agree.
        std::swap(found->activeDeploymentId, found->previousDeploymentId);
        return ok(request, QJsonObject {{QStringLiteral("activeDeploymentId"), previous->id}});
    }

    HttpResponse exportData(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        return ok(request, found->exportData);
    }

    // The manifest's problem for the owner's limits and the path rules, or none.
    std::optional<QString> manifestProblem(const QJsonArray &entries)
    {
        // Lower-case digits only, because upload compares this text with the output of toHex,
        // which is lower case. A digest written in capitals would never match its file.
        static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
        const HostedProjects::Limits &limits = hosted().limits;
        if (entries.size() > limits.maxFiles)
            return QStringLiteral("too_many_files");
        qint64 total = 0;
        // The paths already met, in their folded form; see the key below.
        QSet<QString> seen;
        bool index = false;
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QString path = entry.value(QLatin1String("path")).toString();
            const QJsonValue bytes = entry.value(QLatin1String("bytes"));
            // Shape comes first, since the later checks rely on a path and a numeric size. An
            // entry that is no object gives an empty one from toObject and is caught here.
            if (!value.isObject() || path.isEmpty() || !bytes.isDouble()
                || !digest.match(entry.value(QLatin1String("sha256")).toString()).hasMatch())
                return QStringLiteral("malformed_entry");
            if (hostedPathProblem(path))
                return QStringLiteral("refused_path");
            // The type is not the caller's to choose: it must equal the one the path rules give
            // for this path. The site is later served with the manifest's type.
            if (entry.value(QLatin1String("mime")).toString() != hostedMimeType(path))
                return QStringLiteral("refused_type");
            // Paths are compared composed and in lower case, so "About.html" and "about.html"
            // count as duplicates, as do two Unicode spellings of the same accented letter. The
            // path itself is kept as sent.
            const QString key = path.normalized(QString::NormalizationForm_C).toLower();
            if (seen.contains(key))
                return QStringLiteral("duplicate_path");
            seen.insert(key);
            // A size that is not a whole number falls back to -1, so 1.5 is refused by the next
            // check under the same word as a negative size.
            const qint64 size = bytes.toInteger(-1);
            if (size < 0 || size > limits.maxFileBytes)
                return QStringLiteral("file_too_large");
            total += size;
            // Only an index.html at the root counts, spelled exactly so, because that is the file
            // served for the site's bare address. "docs/index.html" does not satisfy it.
            index = index || path == QLatin1String("index.html");
        }
        // Judged after the loop, so a fault in a single entry is reported before the total. An
        // empty manifest passes the loop and is then refused for its missing index.
        if (total > limits.maxSiteBytes)
            return QStringLiteral("site_too_large");
        if (!index)
            return QStringLiteral("missing_index");
        return std::nullopt;
    }

    HttpResponse startDeployment(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        // A project being deleted takes no new deployment. An unpublished one does, and activating
        // the deployment publishes it again.
        if (found->state != QLatin1String("active") && found->state != QLatin1String("unpublished"))
            return invalidState(request, QStringLiteral("not_updatable"));
        const std::optional<QJsonObject> body = request.jsonBody();
        if (!body || !body->value(QLatin1String("manifest")).isArray())
            return badRequest(request, QStringLiteral("A deployment needs a manifest."));
        const QJsonArray entries = body->value(QLatin1String("manifest")).toArray();
        // The whole manifest is checked before a deployment exists, so a refused one leaves
        // nothing in the project. The loop below can therefore read the sizes without checking
        // them again.
        if (const std::optional<QString> problem = manifestProblem(entries))
            return invalidManifest(request, *problem);
        HostedDeployment deployment;
        deployment.id = hexId(QStringLiteral("dep_"));
        for (const QJsonValue &entry : entries) {
            deployment.manifest.append(entry.toObject());
            deployment.totalBytes += entry.toObject().value(QLatin1String("bytes")).toInteger();
        }
        deployment.createdAt = nowMs(state);
        // The window is fixed when the deployment starts; uploading a file does not extend it.
        deployment.expiresAt = deployment.createdAt + double(hosted().uploadWindowMs);
        deployment.page = body->value(QLatin1String("page")).toBool(false);
        // The current live deployment is not touched here: the site keeps serving it while the
        // files of the new one arrive.
        found->deployments.append(deployment);
        return ok(request,
                  QJsonObject {{QStringLiteral("deploymentId"), deployment.id},
                               {QStringLiteral("totalBytes"), deployment.totalBytes},
                               {QStringLiteral("expiresAt"), deployment.expiresAt}},
                  {}, 201);
    }

    // Takes one file of a pending deployment. The checks run from the project inward to the file,
    // and the body is hashed only once the path is known to be listed and still missing.
    HttpResponse upload(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        HostedDeployment *deployment = found->deployment(request.param(QStringLiteral("dep")));
        if (!deployment)
            return notFound(request);
        // Once activated, a deployment takes no more files, so what is live cannot be altered by a
        // late upload.
        if (deployment->state != QLatin1String("pending"))
            return invalidState(request, QStringLiteral("not_pending"));
        if (nowMs(state) > deployment->expiresAt)
            return invalidState(request, QStringLiteral("expired"));
        const QString path = request.param(QStringLiteral("path"));
        const auto entry = std::find_if(
            deployment->manifest.cbegin(), deployment->manifest.cend(), [&](const QJsonObject &e) {
                // An exact comparison, with none of the folding used to find duplicates: the
                // upload must spell the path as the manifest does.
                return e.value(QLatin1String("path")).toString() == path;
            });
        if (entry == deployment->manifest.cend())
            return invalidManifest(request, QStringLiteral("not_in_manifest"));
        // A file is accepted once. activate counts on that, since it compares the number of files
        // with the number of entries.
        if (deployment->files.contains(path))
            return invalidState(request, QStringLiteral("already_uploaded"));
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
        // The length is compared first and the digest second; either difference refuses the file
        // without storing it, and the same path can then be sent again.
        if (request.body.size() != entry->value(QLatin1String("bytes")).toInteger()
            || digest != entry->value(QLatin1String("sha256")).toString())
            return invalidManifest(request, QStringLiteral("does_not_match"));
        deployment->files.insert(path, request.body);
        // The bytes have a row of their own, so the file is recorded by itself besides the
        // project's row.
        hosted().uploaded(*found, *deployment, path);
        // What is still to come, this file included as arrived: the second file of a manifest of
        // five answers 3, and 0 means that activate will find them all.
        return ok(request,
                  QJsonObject {{QStringLiteral("remaining"),
                                qint64(deployment->manifest.size() - deployment->files.size())}});
    }

    // Makes a complete deployment live. Comparing counts is enough to know that it is complete:
    // the manifest has no duplicate paths, and upload stores only listed paths, each once.
    HttpResponse activate(const HttpRequest &request, const Caller &caller)
    {
        HostedProject *found = project(request, caller);
        if (!found)
            return notFound(request);
        HostedDeployment *deployment = found->deployment(request.param(QStringLiteral("dep")));
        if (!deployment)
            return notFound(request);
        if (deployment->state != QLatin1String("pending"))
            return invalidState(request, QStringLiteral("not_pending"));
        // Nothing goes live until every file of the manifest has arrived.
        if (deployment->files.size() != deployment->manifest.size())
            return invalidState(request, QStringLiteral("missing_files"));
        // With A active, B previous and C being activated, A becomes "previous" here, B becomes
        // "superseded" below and C ends up "active". A first deployment has no A or B, and both
        // steps are skipped.
        if (found->activeDeploymentId) {
            if (HostedDeployment *live = found->deployment(*found->activeDeploymentId))
                live->state = QStringLiteral("previous");
        }
        if (found->previousDeploymentId) {
            if (HostedDeployment *older = found->deployment(*found->previousDeploymentId); older
                && older->state == QLatin1String("previous")
                && found->previousDeploymentId != found->activeDeploymentId)
                older->state = QStringLiteral("superseded");
        }
        // The old active id has to move to previous before it is overwritten on the next line, or
        // rollback would have nothing to go back to.
        found->previousDeploymentId = found->activeDeploymentId;
        found->activeDeploymentId = deployment->id;
        deployment->state = QStringLiteral("active");
        deployment->activatedAt = nowMs(state);
        // Activating also publishes: an unpublished project becomes active without a separate
        // republish.
        found->state = QStringLiteral("active");
        return ok(request,
                  QJsonObject {{QStringLiteral("activeDeploymentId"), deployment->id},
                               {QStringLiteral("url"), hosted().siteUrl(*found)}});
    }
};

} // namespace

namespace {

// The project's row in the state file, read back by restore under the same keys. The files'
// contents are left out, as they have rows of their own; only the manifests are here. A key added
// here needs its counterpart in restore.
QJsonObject keptProject(const HostedProject &project)
{
    QJsonArray deployments;
    for (const HostedDeployment &deployment : project.deployments) {
        QJsonObject kept {{QStringLiteral("id"), deployment.id},
                          {QStringLiteral("state"), deployment.state},
                          {QStringLiteral("manifest"), keptObjects(deployment.manifest)},
                          {QStringLiteral("total_bytes"), deployment.totalBytes},
                          {QStringLiteral("created_at"), deployment.createdAt},
                          {QStringLiteral("expires_at"), deployment.expiresAt},
                          {QStringLiteral("page"), deployment.page}};
        // Written only when set, because restore tells a deployment that was never activated by
        // the missing key. A null or zero would come back as a time.
        if (deployment.activatedAt)
            kept.insert(QStringLiteral("activated_at"), *deployment.activatedAt);
        deployments.append(kept);
    }
    QJsonObject kept {
        {QStringLiteral("id"), project.id},
        {QStringLiteral("owner_user_id"), project.ownerUserId},
        {QStringLiteral("name"), project.name},
        {QStringLiteral("label"), project.label},
        {QStringLiteral("visibility"), project.visibility},
        {QStringLiteral("state"), project.state},
        {QStringLiteral("state_before_delete"), project.stateBeforeDelete},
        {QStringLiteral("origin_workspace_id"), keptText(project.originWorkspaceId)},
        {QStringLiteral("active_deployment_id"), keptText(project.activeDeploymentId)},
        {QStringLiteral("previous_deployment_id"), keptText(project.previousDeploymentId)},
        {QStringLiteral("purge_at"), keptText(project.purgeAt)},
        {QStringLiteral("created_at"), project.createdAt},
        {QStringLiteral("deployments"), deployments},
        {QStringLiteral("visitor_writes"), project.visitorWrites},
        {QStringLiteral("export_data"), project.exportData}};
    if (project.dataUsage)
        kept.insert(QStringLiteral("data_usage"), *project.dataUsage);
    if (project.inboxCount)
        kept.insert(QStringLiteral("inbox_count"), *project.inboxCount);
    return kept;
}

// A project's file rows ({"file", project, deployment, path}), those under `prefix`.
void keepFiles(const HostedProject &project, const QStringList &prefix, KeptRows &rows)
{
    // The prefix narrows from the left: one or two segments take all the project's files, three
    // take one deployment's and four take a single file. The project segment is not compared here,
    // so the caller has to pass the right project.
    for (const HostedDeployment &deployment : project.deployments) {
        if (prefix.size() > 2 && prefix[2] != deployment.id)
            continue;
        for (auto file = deployment.files.cbegin(); file != deployment.files.cend(); ++file) {
            if (prefix.size() < 4 || prefix[3] == file.key())
                rows.putBytes({QStringLiteral("file"), project.id, deployment.id, file.key()},
                              *file);
        }
    }
}

} // namespace

// Writes the full state: for each project its file rows and then its own row. restore does not
// depend on that order.
void HostedProjects::keep(KeptRows &rows) const
{
    for (const HostedProject &project : projects) {
        keepFiles(project, {QStringLiteral("file")}, rows);
        rows.append({QStringLiteral("project"), project.id}, keptProject(project));
    }
}

// Writes only the rows whose key starts with the prefix: {"project", id} gives one project,
// {"file", id, deployment, path} one file, and {"file"} the files of all projects.
void HostedProjects::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    // value gives an empty string for an empty prefix, which is neither kind, so nothing is
    // written.
    const QString kind = prefix.value(0);
    if (kind != QLatin1String("project") && kind != QLatin1String("file"))
        return;
    if (prefix.size() == 1) {
        for (const HostedProject &project : projects) {
            if (kind == QLatin1String("file"))
                keepFiles(project, prefix, rows);
            else
                rows.append({kind, project.id}, keptProject(project));
        }
        return;
    }
    // A prefix may name a project that is no longer in the list; it then yields no row.
    const qsizetype at = placeOf(prefix[1]);
    if (at < 0)
        return;
    if (kind == QLatin1String("file"))
        keepFiles(projects.at(at), prefix, rows);
    else
        rows.append({kind, prefix[1]}, keptProject(projects.at(at)));
}

// To be called right after a project was appended, with the list's own element. Otherwise the
// index is left alone and is made again at the next lookup, because the lengths differ.
void HostedProjects::added(const HostedProject &project)
{
    // The project last in the list joins an index made before it, so making one costs the same
    // however many there are.
    if (m_indexed == projects.size() - 1 && &projects.constLast() == &project) {
        m_byId.insert(project.id, m_indexed);
        m_byLabel.insert(project.label, m_indexed);
        m_byOwner[project.ownerUserId].append(m_indexed);
        ++m_indexed;
    }
    // The project's row and its files' rows are recorded separately, so a seeded project that
    // arrives with files has those saved too.
    changes.appended({QStringLiteral("project"), project.id});
    for (const HostedDeployment &deployment : project.deployments) {
        for (auto file = deployment.files.cbegin(); file != deployment.files.cend(); ++file)
            uploaded(project, deployment, file.key());
    }
}

void HostedProjects::uploaded(const HostedProject &project, const HostedDeployment &deployment,
                              const QString &path)
{
    changes.touch({QStringLiteral("file"), project.id, deployment.id, path});
}

// Makes the index again when its length differs from the list's. A list changed at the same length
// goes unnoticed here, so the lookups check what the index gives them. The places are positions in
// the list, not pointers, and so survive its growth.
void HostedProjects::index() const
{
    if (m_indexed == projects.size())
        return;
    m_byId.clear();
    m_byLabel.clear();
    m_byOwner.clear();
    for (qsizetype i = 0; i < projects.size(); ++i) {
        m_byId.insert(projects.at(i).id, i);
        m_byLabel.insert(projects.at(i).label, i);
        m_byOwner[projects.at(i).ownerUserId].append(i);
    }
    m_indexed = projects.size();
}

QList<qsizetype> HostedProjects::placesOfOwner(const QString &ownerUserId) const
{
    index();
    QList<qsizetype> places = m_byOwner.value(ownerUserId);
    // Each place is checked against the list before it is trusted, because a project may have been
    // replaced or given another owner without the length changing.
    const bool current = std::all_of(places.cbegin(), places.cend(), [&](qsizetype at) {
        return at < projects.size() && projects.at(at).ownerUserId == ownerUserId;
    });
    if (current)
        return places;
    // The list was changed as it is, at the same length: the index is made again.
    m_indexed = -1;
    index();
    return m_byOwner.value(ownerUserId);
}

qsizetype HostedProjects::placeOf(const QString &id) const
{
    index();
    const qsizetype at = m_byId.value(id, -1);
    // A hit counts only if the project at that place still has the id.
    if (at >= 0 && projects.at(at).id == id)
        return at;
    // Reached for an unknown id and for a list changed at the same length; the scan finds the
    // project in the second case, at the cost of walking the list.
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (projects.at(i).id == id)
            return i;
    }
    return -1;
}

// Unlike placeOf this does not scan the list on a miss. labelFor asks for labels that are mostly
// free, so a miss is the usual answer there and has to stay cheap.
qsizetype HostedProjects::placeOfLabel(const QString &label) const
{
    index();
    const qsizetype at = m_byLabel.value(label, -1);
    if (at >= 0 && projects.at(at).label == label)
        return at;
    // Labels are given once: one the index does not know is no project's.
    return -1;
}

// Appends to the list and does not clear it first. It records no changes, since what it reads is
// already in the file, and the index catches up at the next lookup because the length has grown.
void HostedProjects::restore(const KeptRows &rows)
{
    // Projects first: a file row may have been written before its project's.
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("project"))
            continue;
        const QJsonObject &value = row.object;
        const auto text
            = [&value](const char *key) { return value.value(QLatin1String(key)).toString(); };
        HostedProject project;
        project.id = text("id");
        project.ownerUserId = text("owner_user_id");
        project.name = text("name");
        project.label = text("label");
        project.visibility = text("visibility");
        project.state = text("state");
        project.stateBeforeDelete = text("state_before_delete");
        project.originWorkspaceId
            = restoredText(value.value(QStringLiteral("origin_workspace_id")));
        project.activeDeploymentId
            = restoredText(value.value(QStringLiteral("active_deployment_id")));
        project.previousDeploymentId
            = restoredText(value.value(QStringLiteral("previous_deployment_id")));
        project.purgeAt = restoredText(value.value(QStringLiteral("purge_at")));
        project.createdAt = text("created_at");
        project.visitorWrites = value.value(QStringLiteral("visitor_writes")).toBool();
        project.exportData = value.value(QStringLiteral("export_data"));
        if (value.value(QStringLiteral("data_usage")).isObject())
            project.dataUsage = value.value(QStringLiteral("data_usage")).toObject();
        // The key is tested and not the number, so that a count of 0 stays apart from no count at
        // all.
        if (value.contains(QStringLiteral("inbox_count")))
            project.inboxCount = value.value(QStringLiteral("inbox_count")).toInteger();
        for (const QJsonValue &item : value.value(QStringLiteral("deployments")).toArray()) {
            const QJsonObject kept = item.toObject();
            HostedDeployment deployment;
            deployment.id = kept.value(QStringLiteral("id")).toString();
            deployment.state = kept.value(QStringLiteral("state")).toString();
            deployment.manifest = restoredObjects(kept.value(QStringLiteral("manifest")));
            deployment.totalBytes = kept.value(QStringLiteral("total_bytes")).toInteger();
            deployment.createdAt = kept.value(QStringLiteral("created_at")).toDouble();
            if (kept.contains(QStringLiteral("activated_at")))
                deployment.activatedAt = kept.value(QStringLiteral("activated_at")).toDouble();
            deployment.expiresAt = kept.value(QStringLiteral("expires_at")).toDouble();
            deployment.page = kept.value(QStringLiteral("page")).toBool();
            project.deployments.append(deployment);
        }
        projects.append(project);
    }
    // The second pass puts the bytes back into the deployments made by the first. A file row whose
    // project or deployment was not restored is passed over.
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("file"))
            continue;
        for (HostedProject &project : projects) {
            if (project.id != row.segment(1))
                continue;
            if (HostedDeployment *deployment = project.deployment(row.segment(2)))
                deployment->files.insert(row.segment(3), row.bytes);
        }
    }
}

// Finds a deployment of this project, or null. The pointer leads into the list, so it must not be
// kept across an append to deployments.
const HostedDeployment *HostedProject::deployment(const QString &deploymentId) const
{
    for (const HostedDeployment &d : deployments) {
        if (d.id == deploymentId)
            return &d;
    }
    return nullptr;
}

// The same lookup for callers that change the deployment.
HostedDeployment *HostedProject::deployment(const QString &deploymentId)
{
    for (HostedDeployment &d : deployments) {
        if (d.id == deploymentId)
            return &d;
    }
    return nullptr;
}

// Hands out a project to be changed by its owner. The pointer leads into the list and is good only
// until the list changes length.
HostedProject *HostedProjects::find(const QString &id, const QString &ownerUserId)
{
    const qsizetype at = placeOf(id);
    if (at < 0 || projects.at(at).ownerUserId != ownerUserId)
        return nullptr;
    // Recorded before the caller changes anything, so the caller need not report the change
    // itself; a call that is then refused has recorded the project all the same.
    changes.touch({QStringLiteral("project"), id});
    return &projects[at];
}

// Adds a ready-made project without going through the routes, so the project limit and the
// manifest checks do not apply. The returned reference leads into the list and does not survive
// the next append.
HostedProject &HostedProjects::seed(CloudState &state, const QString &ownerUserId, const Seed &seed)
{
    HostedProject project;
    project.id = hexId(QStringLiteral("hp_"));
    project.ownerUserId = ownerUserId;
    project.name = seed.name;
    project.label = labelFor(*this, seed.name);
    project.visibility = seed.visibility;
    project.createdAt = state.timestamp();
    project.visitorWrites = seed.visitorWrites;
    project.inboxCount = seed.inboxCount;
    project.exportData = seed.exportData;
    if (seed.dataBytes)
        project.dataUsage = QJsonObject {{QStringLiteral("bytes"), *seed.dataBytes},
                                         {QStringLiteral("limit"), limits.maxDataBytesPerProject},
                                         {QStringLiteral("records"), 0},
                                         {QStringLiteral("record_limit"), 10000}};
    const double now = nowMs(state);
    // Versions run from the oldest to the newest. Three of them are created 3, 2 and 1 days before
    // now and become superseded, previous and active. One version has no previous, and none leaves
    // the project without a live deployment.
    for (int n = 1; n <= seed.versions; ++n) {
        const QByteArray page = "<!doctype html><title>" + seed.name.toUtf8()
            + "</title><p>Version " + QByteArray::number(n) + "</p>";
        HostedDeployment deployment;
        deployment.id = hexId(QStringLiteral("dep_"));
        // The size and digest are taken from the page itself, so a seeded deployment looks just
        // like one that was uploaded and checked.
        deployment.manifest.append(
            {{QStringLiteral("path"), QStringLiteral("index.html")},
             {QStringLiteral("bytes"), qint64(page.size())},
             {QStringLiteral("mime"), QStringLiteral("text/html")},
             {QStringLiteral("sha256"),
              QString::fromLatin1(
                  QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex())}});
        deployment.files.insert(QStringLiteral("index.html"), page);
        deployment.totalBytes = page.size();
        // A day apart, the newest live.
        deployment.createdAt = now - double(seed.versions - n + 1) * 86'400'000.0;
        deployment.activatedAt = deployment.createdAt + 60'000.0;
        deployment.state = n == seed.versions ? QStringLiteral("active")
            : n == seed.versions - 1          ? QStringLiteral("previous")
                                              : QStringLiteral("superseded");
        if (n == seed.versions)
            project.activeDeploymentId = deployment.id;
        else if (n == seed.versions - 1)
            project.previousDeploymentId = deployment.id;
        project.deployments.append(deployment);
    }
    // Set apart from the deployments: a project seeded as unpublished still has its active
    // deployment, and republishing brings that one back.
    project.state = seed.state;
    projects.append(project);
    added(projects.last());
    return projects.last();
}

// The project with this label whoever owns it, for a caller that will change it: like find, it
// records the project for the next save.
HostedProject *HostedProjects::byLabel(const QString &label)
{
    const qsizetype at = placeOfLabel(label);
    if (at < 0)
        return nullptr;
    changes.touch({QStringLiteral("project"), projects.at(at).id});
    return &projects[at];
}

// The same lookup for reading only, with nothing recorded. Choosing a label and serving a site use
// it, so visits do not mark projects as changed.
const HostedProject *HostedProjects::withLabel(const QString &label) const
{
    const qsizetype at = placeOfLabel(label);
    return at < 0 ? nullptr : &projects.at(at);
}

QString HostedProjects::siteUrl(const HostedProject &project) const
{
    return QStringLiteral("https://") + project.label + u'.' + hostingDomain;
}

// The JSON a project is answered with. It is not a pure read: it counts down unsettledReads, which
// is why it takes the project as non-const.
QJsonObject HostedProjects::projectJson(HostedProject &project)
{
    // With unsettledReads at 2, the first two answers say that the live deployment is not known
    // and leave its id out; the third gives the id again. Listing projects uses up a read just as
    // reading one does.
    const bool unsettled = project.unsettledReads > 0;
    if (unsettled)
        --project.unsettledReads;
    QJsonObject json {{QStringLiteral("id"), project.id},
                      {QStringLiteral("name"), project.name},
                      {QStringLiteral("label"), project.label},
                      {QStringLiteral("url"), siteUrl(project)},
                      {QStringLiteral("visibility"), project.visibility},
                      {QStringLiteral("state"), project.state},
                      {QStringLiteral("visitor_writes"), project.visitorWrites},
                      {QStringLiteral("created_at"), project.createdAt}};
    if (unsettled)
        json.insert(QStringLiteral("live_known"), false);
    else if (project.activeDeploymentId)
        json.insert(QStringLiteral("active_deployment_id"), *project.activeDeploymentId);
    if (project.previousDeploymentId)
        json.insert(QStringLiteral("previous_deployment_id"), *project.previousDeploymentId);
    if (project.purgeAt)
        json.insert(QStringLiteral("purge_at"), *project.purgeAt);
    if (project.dataUsage)
        json.insert(QStringLiteral("data_usage"), *project.dataUsage);
    if (project.inboxCount)
        json.insert(QStringLiteral("inbox_count"), *project.inboxCount);
    QJsonArray deployments;
    for (const HostedDeployment &d : project.deployments) {
        QJsonObject row {{QStringLiteral("id"), d.id},
                         {QStringLiteral("state"), d.state},
                         {QStringLiteral("totalBytes"), d.totalBytes},
                         {QStringLiteral("fileCount"), qint64(d.manifest.size())},
                         {QStringLiteral("createdAt"), d.createdAt}};
        if (d.activatedAt)
            row.insert(QStringLiteral("activatedAt"), *d.activatedAt);
        deployments.append(row);
    }
    json.insert(QStringLiteral("deployments"), deployments);
    return json;
}

namespace {

// Whether a Host header may name a site, its name ending in "." and the hosting domain: checked
// on its bytes, so that a request for the API copies none of them (a name with other than ASCII
// is left to the full check, which decodes it).
bool mayNameSite(const QByteArray &host, const QString &domain)
{
    QByteArrayView name(host);
    // The port is cut off before comparing, as the hosting domain has none.
    if (const qsizetype colon = name.indexOf(':'); colon >= 0)
        name = name.first(colon);
    // Bytes outside ASCII cannot be compared one by one with the domain's characters, so such a
    // name is passed on as a possible site.
    for (const char byte : name) {
        if (uchar(byte) >= 0x80)
            return true;
    }
    // For the domain "sites.test" and the host "blog.sites.test", 10 and 15 bytes long, the byte
    // at 4 has to be the dot. The length test comes first, as it keeps that position from falling
    // below zero when the host is the bare domain.
    if (name.size() <= domain.size() || name[name.size() - domain.size() - 1] != '.')
        return false;
    const QByteArrayView end = name.last(domain.size());
    return QLatin1String(end.data(), end.size()).compare(domain, Qt::CaseInsensitive) == 0;
}

// A request with no signed-in caller is never the owner's.
bool ownerAsks(const std::optional<Caller> &caller, const HostedProject &project)
{
    return caller && caller->userId == project.ownerUserId;
}

} // namespace

// Answers a request for a site, or returns nothing when the request names none, so that it can be
// treated as another kind of request. Once a site is named there is always a reply, if only a 404.
std::optional<HttpResponse> serveHostedSite(CloudState &state, const HttpRequest &request,
                                            const std::function<std::optional<Caller>()> &caller)
{
    HostedProjects &hosted = state.area<HostedProjects>();
    QString label;
    QStringList rest;
    const QByteArray hostHeader = request.header("host");
    const QString host = mayNameSite(hostHeader, hosted.hostingDomain)
        ? QString::fromUtf8(hostHeader).section(u':', 0, 0).toLower()
        : QString();
    // The label comes from the host, as in "blog.<domain>", and the whole path is then the file's.
    // Without such a host, "/__sites/blog/..." names the same site, and its first two segments are
    // taken off the path.
    if (!host.isEmpty() && host.endsWith(u'.' + hosted.hostingDomain)) {
        label = host.section(u'.', 0, 0);
        rest = request.segments;
    } else if (request.segments.size() >= 2
               && request.segments.first() == QLatin1String("__sites")) {
        label = request.segments.at(1);
        rest = request.segments.mid(2);
    } else {
        return std::nullopt;
    }
    const HostedProject *project = hosted.withLabel(label);
    // Null unless the project exists, is active and has a deployment under its active id. A
    // non-null value therefore also means that project is not null, which the next condition
    // relies on.
    const HostedDeployment *live
        = project && project->state == QLatin1String("active") && project->activeDeploymentId
        ? project->deployment(*project->activeDeploymentId)
        : nullptr;
    // A private site opens for its owner only.
    if (!live
        || (project->visibility == QLatin1String("private") && !ownerAsks(caller(), *project)))
        return notFound(request, QStringLiteral("No site here."));
    // An empty path serves the root index.html. With "docs" left over and a request path ending in
    // a slash, the file looked up is "docs/index.html"; without the slash it is "docs" itself.
    QString path = rest.join(u'/');
    if (path.isEmpty() || request.path.endsWith(u'/'))
        path += path.isEmpty() ? QStringLiteral("index.html") : QStringLiteral("/index.html");
    const auto file = live->files.constFind(path);
    if (file == live->files.cend())
        return notFound(request, QStringLiteral("No such file."));
    HttpResponse response;
    response.body = *file;
    // The type was checked against the path rules when the deployment started, so it is taken from
    // the manifest and not worked out again.
    for (const QJsonObject &entry : live->manifest) {
        if (entry.value(QLatin1String("path")).toString() == path)
            response.contentType = entry.value(QLatin1String("mime")).toString().toUtf8();
    }
    return response;
}

void registerHostedProjectRoutes(LocalCloudServer &server)
{
    // Each handler holds a share of this object, since the handlers are called after this function
    // has returned.
    auto routes = std::make_shared<Routes>(Routes {server.state()});
    Router &router = server.router();
    // Turns a member function of Routes into a handler that the router can call with the request
    // and its caller.
    auto bind = [routes](HttpResponse (Routes::*member)(const HttpRequest &, const Caller &)) {
        return [routes, member](const HttpRequest &request, const Caller &caller) {
            return std::invoke(member, *routes, request, caller);
        };
    };
    // The same for action, with the word fixed for each route. The word is captured by value, so
    // it does not depend on the loop below.
    auto act = [routes](QString word) {
        return [routes, word](const HttpRequest &request, const Caller &caller) {
            return routes->action(request, caller, word);
        };
    };
    router.add("GET", projectsRoot + QStringLiteral("/policy"), bind(&Routes::policy));
    router.add("GET", projectsRoot, bind(&Routes::list));
    router.add("POST", projectsRoot, bind(&Routes::create));
    router.add("GET", projectsRoot + QStringLiteral("/{id}"), bind(&Routes::read));
    router.add("PATCH", projectsRoot + QStringLiteral("/{id}"), bind(&Routes::change));
    router.add("DELETE", projectsRoot + QStringLiteral("/{id}"), bind(&Routes::remove));
    router.add("GET", projectsRoot + QStringLiteral("/{id}/export"), bind(&Routes::exportData));
    router.add("POST", projectsRoot + QStringLiteral("/{id}/rollback"), bind(&Routes::rollback));
    for (const char *word : {"unpublish", "republish", "restore"})
        router.add("POST", projectsRoot + QStringLiteral("/{id}/") + QLatin1String(word),
                   act(QString::fromLatin1(word)));
    router.add("POST", projectsRoot + QStringLiteral("/{id}/deployments"),
               bind(&Routes::startDeployment));
    // "{path...}" takes the rest of the path, slashes included, so files in folders can be named.
    // The body is taken as bytes because upload compares its length and digest with the manifest.
    router.add("POST", projectsRoot + QStringLiteral("/{id}/deployments/{dep}/files/{path...}"),
               bind(&Routes::upload), Access::User, BodyRule::bytes());
    router.add("POST", projectsRoot + QStringLiteral("/{id}/deployments/{dep}/activate"),
               bind(&Routes::activate));
}

} // namespace LocalCloud
