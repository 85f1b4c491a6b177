/*
 * Finds a helper that launches, together with the runtime it needs, and keeps the "current" link
 * under the data folder pointing at a deployed copy when the program's own tree does not hold
 * both. The deploy step works out the bundled places, names a version folder after the runtime's
 * digest, fills it, probes the helper there and only then moves the link. If the probe fails, the
 * other version folders are ranked by their markers and ages and the link goes to the first whose
 * helper launches. The result carries both a failure and a note decision, which the caller stores
 * separately in the user defaults. State lives on disk, so the methods are const and read it
 * afresh on each call.
 */
#include "helper_deployment.h"

#include "background_work.h"
#include "config_json.h"
#include "foundation/app_paths.h"
#include "foundation/application_info.h"
#include "foundation/seconds_since_2001.h"
#include "foundation/user_defaults.h"
#include "helper_probes.h"
#include "installed_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

const QString helperFileName = QLatin1String(InstalledTree::helperProgram);
const QString runtimeProgramName = QLatin1String(InstalledTree::runtimeProgram);

// Cleaning is purely textual: it folds ".." without looking at the disk, so "/opt/t/bin" with
// "../lib/tallowin/runtime" gives "/opt/t/lib/tallowin/runtime". Comparisons of paths further down
// rely on both sides having been cleaned this way.
QString inFolder(const QString &folder, const QString &relative)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

// An `error` of 0 means no errno is at hand, as with the Qt file calls, and the reason then reads
// "failed".
FileSystemError fileError(const QString &operation, const QString &path, int error = 0)
{
    return {operation, path,
            error != 0 ? QString::fromLocal8Bit(strerror(error)) : QStringLiteral("failed")};
}

// A missing, unreadable or malformed marker gives none; callers then treat the folder as one of
// unknown build instead of failing.
std::optional<DeployMarker> readMarker(const QString &versionFolder)
{
    QFile file(inFolder(versionFolder, QStringLiteral("deploy.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DeployMarker::decoded(file.readAll());
}

// A folder whose time cannot be read gets a date in 1870, so it sorts as older than any folder
// with a real date.
QDateTime modificationDate(const QString &folder)
{
    const QDateTime modified = QFileInfo(folder).lastModified();
    return modified.isValid() ? modified
                              : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).addYears(-100);
}

// The runtime's digest from its "manifest.json": an object of texts with a non-empty "sha256".
std::optional<QString> runtimeDigest(const QString &runtimeFolder)
{
    QFile manifest(inFolder(runtimeFolder, QStringLiteral("manifest.json")));
    if (!manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto parsed = ConfigJSON::parse(manifest.readAll());
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    // One member that is not text rejects the whole manifest. This check also lets the "sha256"
    // lookup below call text() without testing its type again.
    for (const auto &[key, member] : value->object()) {
        if (!member.isString())
            return std::nullopt;
    }
    const ConfigJSON::Value *sha = ConfigJSON::member(value->object(), QStringLiteral("sha256"));
    if (!sha || sha->text().isEmpty())
        return std::nullopt;
    return sha->text();
}

// Removes a file, a link or a whole folder. An item that is already gone counts as removed.
std::optional<FileSystemError> removeItem(const QString &path)
{
    const QFileInfo info(path);
    // A link to a folder must go through unlink: removing it as a folder would empty the folder it
    // points to.
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively())
            return fileError(QStringLiteral("remove"), path);
        return std::nullopt;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return fileError(QStringLiteral("remove"), path, errno);
    return std::nullopt;
}

// Recurses together with copyFolderContents: a folder is created here and its items are copied
// there. A link to a folder also counts as a folder, so its contents are copied and not the link.
// For a file the destination must not exist, since QFile::copy refuses to overwrite.
std::optional<FileSystemError> copyItem(const QString &source, const QString &destination)
{
    const QFileInfo info(source);
    if (!info.isDir()) {
        if (!QFile::copy(source, destination))
            return fileError(QStringLiteral("copy"), source);
        return std::nullopt;
    }
    if (!QDir().mkpath(destination))
        return fileError(QStringLiteral("create"), destination);
    return copyFolderContents(source, destination);
}

std::optional<FileSystemError> makeLink(const QString &target, const QString &link)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return fileError(QStringLiteral("link"), link, errno);
    return std::nullopt;
}

} // namespace

HelperLocations HelperLocations::forRunningProgram(const ApplicationInfo &info)
{
    HelperLocations locations;
    // Resolving /proc/self/exe gives the real program file even when it was started through a
    // symbolic link, so the helper and runtime are looked for beside the real file.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    locations.programFolder = QFileInfo(executable).path();
    locations.supportFolder = AppPaths::applicationSupportPath();
    locations.installPrefix = info.trimmedValue(installPrefixKey);
    // An absent build number becomes an empty text, which the fallback note leaves out and the
    // ranking reads as -1.
    locations.appBuild = info.value(ApplicationInfo::bundleVersionKey).value_or(QString());
    return locations;
}

std::optional<QString> HelperLocations::bundledHelper() const
{
    const QString candidate = inFolder(programFolder, helperFileName);
    if (isExecutableFile(candidate))
        return candidate;
    return std::nullopt;
}

const QList<RuntimeLayout> &runtimeLayouts()
{
    // Order matters, as the first complete place wins. The first entry requires no extra files, so
    // there an executable runtime program is enough; the second must hold its manifest too.
    static const QList<RuntimeLayout> layouts {
        {QStringLiteral("runtime"), {}},
        {QLatin1String(InstalledTree::runtimeFromProgram),
         {QLatin1String(InstalledTree::runtimeManifest)}},
    };
    return layouts;
}

std::optional<QString> HelperLocations::bundledRuntimeFolder() const
{
    for (const RuntimeLayout &layout : runtimeLayouts()) {
        const QString folder = inFolder(programFolder, layout.folder);
        const bool complete = std::all_of(
            layout.requiredFiles.begin(), layout.requiredFiles.end(),
            [&](const QString &file) { return QFileInfo::exists(inFolder(folder, file)); });
        if (complete && isExecutableFile(inFolder(folder, runtimeProgramName)))
            return folder;
    }
    return std::nullopt;
}

// The path goes through the "current" link, so it stays the same when a deployment switches
// versions.
QString HelperLocations::deployedHelper() const
{
    return inFolder(supportFolder, QStringLiteral("helper/current/") + helperFileName);
}

bool HelperLocations::isDevBuild() const
{
    if (!installPrefix)
        return true;
    const QString prefix = QFileInfo(*installPrefix).canonicalFilePath();
    const QString program = QFileInfo(programFolder).canonicalFilePath();
    // canonicalFilePath gives an empty text for a path that does not exist, and a prefix that is
    // gone makes this a dev build. The added slash keeps "/opt/app" from matching a program in
    // "/opt/app2/bin".
    return prefix.isEmpty() || !program.startsWith(prefix + QLatin1Char('/'));
}

std::optional<QString> HelperLocations::installedAppHelperPath() const
{
    if (!installPrefix)
        return std::nullopt;
    const QString candidate
        = inFolder(*installPrefix,
                   QLatin1String(InstalledTree::programFolder) + QLatin1Char('/') + helperFileName);
    if (isExecutableFile(candidate))
        return candidate;
    return std::nullopt;
}

QByteArray DeployMarker::encoded() const
{
    const double seconds = secondsSince2001(deployedAt);
    const ConfigJSON::Object object {
        {QStringLiteral("appBuild"), ConfigJSON::Value(appBuild)},
        {QStringLiteral("runtimeSha"), ConfigJSON::Value(runtimeSha)},
        {QStringLiteral("deployedAt"),
         ConfigJSON::Value(ConfigJSON::Number {QString::number(seconds, 'f', 3)})},
    };
    return ConfigJSON::writeCompact(ConfigJSON::Value(object));
}

std::optional<DeployMarker> DeployMarker::decoded(const QByteArray &json)
{
    const auto parsed = ConfigJSON::parse(json);
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    const auto &object = value->object();
    const ConfigJSON::Value *build = ConfigJSON::member(object, QStringLiteral("appBuild"));
    const ConfigJSON::Value *sha = ConfigJSON::member(object, QStringLiteral("runtimeSha"));
    const ConfigJSON::Value *at = ConfigJSON::member(object, QStringLiteral("deployedAt"));
    if (!build || !build->isString() || !sha || !sha->isString() || !at || !at->isNumber())
        return std::nullopt;
    bool ok = false;
    const double seconds = at->numberText().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return DeployMarker {build->text(), sha->text(), dateFromSecondsSince2001(seconds)};
}

QString HelperDeployError::description() const
{
    switch (m_kind) {
    case Kind::MissingBundledHelper:
        return QStringLiteral("Dizuri MCP helper is not bundled. Rebuild the app with its "
                              "tallowin-mcp-helper program.");
    case Kind::MissingRuntime:
        return QStringLiteral("Dizuri MCP runtime is missing. Repair the installation from "
                              "Settings \u2192 Connections.");
    case Kind::HelperNotExecutable:
        return QStringLiteral("This build's MCP helper can't launch (the system refused to run it "
                              "or its libraries don't load). Kept the last working helper; agents "
                              "will use that until the build is fixed.");
    }
    return {};
}

QString HelperDeployResult::failureDescription() const
{
    if (!failure)
        return {};
    // Works for both alternatives because each has a description() of its own; a new alternative
    // needs one too.
    return std::visit([](const auto &error) { return error.description(); }, *failure);
}

HelperDeployResult HelperDeployment::deployHelper() const
{
    HelperDeployResult result;
    // Captures `result` by reference, so a note set before the call is returned along with the
    // failure.
    const auto fail = [&](auto error) {
        result.failure = error;
        return result;
    };
    const auto runtime = m_locations.bundledRuntimeFolder();
    // In place. The helper reads the keyring group it is handed, so a build is never refused for
    // want of one.
    if (m_locations.bundledHelper() && runtime)
        return result;
    // Getting here means the helper, the runtime or both are missing beside the program. A missing
    // runtime is reported first, as there is nothing to deploy without it.
    if (!runtime)
        return fail(HelperDeployError(HelperDeployError::Kind::MissingRuntime));
    const auto digest = runtimeDigest(*runtime);
    if (!digest)
        return fail(HelperDeployError(HelperDeployError::Kind::MissingRuntime));

    // The first 16 characters of the digest name the version folder, and the marker stores the
    // same shortened text. Another runtime digest therefore normally gets another folder, leaving
    // the older one available as a fallback.
    const QString version = digest->left(16);
    const QString helperRoot = inFolder(m_locations.supportFolder, QStringLiteral("helper"));
    const QString versionFolder = inFolder(helperRoot, version);
    const QString helperCopy = inFolder(versionFolder, helperFileName);
    const QString runtimeCopy = inFolder(versionFolder, QStringLiteral("runtime"));
    const QString link = inFolder(helperRoot, QStringLiteral("current"));

    // Creating the innermost folder also creates the helper root and the version folder, which the
    // steps below and the link need.
    if (!QDir().mkpath(runtimeCopy))
        return fail(fileError(QStringLiteral("create"), runtimeCopy));
    // Without a helper of its own the installed tree relies on the copy an earlier deployment
    // of this version left.
    if (!isExecutableFile(helperCopy))
        return fail(HelperDeployError(HelperDeployError::Kind::MissingBundledHelper));
    if (const auto error = syncRuntime(runtimeCopy, *runtime))
        return fail(*error);
    // A sync that reports success only says that items were copied; this checks that the runtime
    // program is really there and executable.
    if (!isExecutableFile(inFolder(runtimeCopy, runtimeProgramName)))
        return fail(HelperDeployError(HelperDeployError::Kind::MissingRuntime));

    // The probe comes before the link is touched, so a helper that does not launch never replaces
    // the one "current" points to.
    if (canLaunch(helperCopy)) {
        if (const auto error = pointCurrentLink(link, versionFolder))
            return fail(*error);
        // QSaveFile writes to a temporary file and renames it on commit, so readers do not see
        // half a marker. Failing to write it does not fail the deployment: the folder then ranks
        // by whatever marker it has, or by none.
        QSaveFile marker(inFolder(versionFolder, QStringLiteral("deploy.json")));
        if (marker.open(QIODevice::WriteOnly)) {
            marker.write(DeployMarker {m_locations.appBuild, version, m_now()}.encoded());
            marker.commit();
        }
        result.note = HelperDeployResult::Note::Clear;
        return result;
    }

    // Falling back is still reported as a failure below. The note tells the user which older
    // helper is in use; with no fallback the link stays as it was and the note is left alone.
    if (const auto fallback = fallbackHelperFolder(versionFolder)) {
        if (const auto error = pointCurrentLink(link, *fallback))
            return fail(*error);
        result.note = HelperDeployResult::Note::Set;
        result.noteText
            = degradedFallbackText(readMarker(*fallback), QFileInfo(*fallback).fileName(), version);
    }
    return fail(HelperDeployError(HelperDeployError::Kind::HelperNotExecutable));
}

QCoro::Task<HelperDeployResult> HelperDeployment::deployInBackground() const
{
    // The worker gets its own copy, so this object may be destroyed while the coroutine is
    // suspended. The clock function is copied with it and is called on the worker thread.
    const HelperDeployment deployment = *this;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<HelperDeployResult()> work = [deployment] { return deployment.deployHelper(); };
    co_return co_await runInBackground<HelperDeployResult>(std::move(work));
}

void recordDegradedNote(UserDefaults &defaults, const HelperDeployResult &result)
{
    switch (result.note) {
    // Keep is the default, so an in-place deployment and a failure without a fallback both leave a
    // stored note standing.
    case HelperDeployResult::Note::Keep:
        return;
    case HelperDeployResult::Note::Clear:
        defaults.remove(helperDegradedFallbackKey);
        return;
    case HelperDeployResult::Note::Set:
        defaults.setValue(helperDegradedFallbackKey, result.noteText);
        return;
    }
}

QString HelperDeployment::currentHelperURL() const
{
    const QString deployed = m_locations.deployedHelper();
    const auto bundled = m_locations.bundledHelper();
    if (!bundled)
        return deployed;
    if (!isExecutableFile(deployed))
        return *bundled;
    // Both helpers read the same keyring group here, so only launching decides.
    if (!canLaunch(*bundled) && canLaunch(deployed))
        return deployed;
    return *bundled;
}

std::pair<bool, bool>
HelperDeployment::helperInstallStatus(std::optional<std::chrono::milliseconds> runtimeBound) const
{
    const QString helper = currentHelperURL();
    // The folder beside the helper is tried first, which for a deployed helper is the runtime of
    // its own version; the program's bundled runtime comes second.
    QStringList candidates {inFolder(QFileInfo(helper).path(), QStringLiteral("runtime"))};
    if (const auto bundled = m_locations.bundledRuntimeFolder())
        candidates.append(*bundled);
    std::optional<QString> runtime;
    for (const QString &folder : std::as_const(candidates)) {
        if (isExecutableFile(inFolder(folder, runtimeProgramName))) {
            runtime = folder;
            break;
        }
    }
    // The probe has three answers: true, false, and none when the runtime has no "node" of its
    // own. Only an explicit false makes the runtime unusable, so none passes.
    const bool runtimeUsable
        = runtime && runtimeNodeRuns(*runtime, runtimeBound) != std::optional<bool>(false);
    return {isExecutableFile(helper), runtimeUsable};
}

std::optional<QString> HelperDeployment::fallbackHelperFolder(const QString &excluded) const
{
    const QString helperRoot = inFolder(m_locations.supportFolder, QStringLiteral("helper"));
    const QDir root(helperRoot);
    if (!root.exists())
        return std::nullopt;
    struct Candidate
    {
        QString folder;
        std::optional<DeployMarker> marker;
        QDateTime modified;
    };
    QList<Candidate> candidates;
    for (const QString &name : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString folder = inFolder(helperRoot, name);
        // "current" is a link to one of the other folders and would list it twice. The excluded
        // folder is the one whose helper has just failed its probe.
        if (name == QLatin1String("current") || folder == QDir::cleanPath(excluded))
            continue;
        if (!isExecutableFile(inFolder(folder, QStringLiteral("runtime/") + runtimeProgramName)))
            continue;
        candidates.append({folder, readMarker(folder), modificationDate(folder)});
    }
    // Markers of the same build (or none on both) go by age; otherwise the higher build first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         const int buildA = a.marker ? leadingBuildNumber(a.marker->appBuild) : -1;
                         const int buildB = b.marker ? leadingBuildNumber(b.marker->appBuild) : -1;
                         const bool byAge = (!a.marker && !b.marker)
                             || (a.marker && b.marker && buildA == buildB);
                         return byAge ? a.modified > b.modified : buildA > buildB;
                     });
    // Launching is the costly step, so it is left until after sorting and stops at the first
    // success.
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (canLaunch(inFolder(candidate.folder, helperFileName)))
            return candidate.folder;
    }
    return std::nullopt;
}

// Takes the number before the first dot: "412.3" gives 412 and " 57 " gives 57. Empty parts are
// skipped, so ".7" gives 7. Text that is no number, is empty or does not fit an int gives -1.
int HelperDeployment::leadingBuildNumber(const QString &build)
{
    const QStringList parts = build.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    QString first = parts.isEmpty() ? build : parts.first();
    qsizetype start = 0;
    qsizetype end = first.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(first[start]))
        ++start;
    while (end > start && blank(first[end - 1]))
        --end;
    first = first.mid(start, end - start);
    bool ok = false;
    const int number = first.toInt(&ok, 10);
    return ok ? number : -1;
}

// For build "95" in folder "ab12" and a failed version "cd34" the middle reads "older helper
// (build 95) [ab12] instead of [cd34]". Without a marker, or with an empty build, the part in
// parentheses is dropped.
QString HelperDeployment::degradedFallbackText(const std::optional<DeployMarker> &fallback,
                                               const QString &fallbackFolder, const QString &failed)
{
    QString text = QStringLiteral(
        "This build's MCP helper won't run, so Tallowin fell back to an older helper");
    if (fallback && !fallback->appBuild.isEmpty())
        text += QStringLiteral(" (build ") + fallback->appBuild + QLatin1Char(')');
    text += QStringLiteral(" [") + fallbackFolder + QStringLiteral("] instead of [") + failed
        + QStringLiteral("]. Agent approvals and other features may behave as ");
    text += QStringLiteral(
        "that older version did \u2014 reinstall or re-Connect in Settings \u2192 "
        "Connections.");
    return text;
}

// The destination folder must already exist. Items found only in the destination are kept, and a
// failure midway leaves the items copied so far in place.
std::optional<FileSystemError> copyFolderContents(const QString &source, const QString &destination)
{
    const QDir folder(source);
    if (!folder.exists())
        return fileError(QStringLiteral("list"), source, ENOENT);
    const QFileInfoList items = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    for (const QFileInfo &item : items) {
        const QString target = inFolder(destination, item.fileName());
        // exists() follows links and is false for a dangling one, so the link test is needed as
        // well; a leftover link would otherwise block the copy.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
            if (const auto error = removeItem(target))
                return error;
        }
        if (const auto error = copyItem(item.filePath(), target))
            return error;
        // Sets mode 0755. Folders that can be entered count as executable too and get the same
        // mode.
        if (item.isExecutable()
            && !QFile::setPermissions(target,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther))
            return fileError(QStringLiteral("set permissions of"), target);
    }
    return std::nullopt;
}

std::optional<FileSystemError> syncRuntime(const QString &deployed, const QString &source)
{
    const auto manifest = [](const QString &folder) -> std::optional<QByteArray> {
        QFile file(inFolder(folder, QStringLiteral("manifest.json")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    // Both conditions are needed: a matching manifest alone would hide a runtime program that is
    // gone. Manifests are compared byte by byte, and two that cannot be opened compare equal.
    if (isExecutableFile(inFolder(deployed, runtimeProgramName))
        && manifest(deployed) == manifest(source))
        return std::nullopt;
    return copyFolderContents(source, deployed);
}

std::optional<FileSystemError> pointCurrentLink(const QString &link, const QString &target)
{
    const QFileInfo current(link);
    char stored[4096];
    const ssize_t length
        = ::readlink(QFile::encodeName(link).constData(), stored, sizeof stored - 1);
    // readlink adds no terminating zero, so the length bounds the text. It gives -1 when the link
    // is missing or is no link, and the link is then made anew. The stored text itself is
    // compared, not the place it resolves to.
    if (length >= 0 && QFile::decodeName(QByteArray(stored, length)) == target)
        return std::nullopt;
    const QString staging = inFolder(
        current.path(), QStringLiteral("current.staging-") + QFileInfo(target).fileName());
    // symlink fails on an existing name, so a staging link left by an interrupted run has to go
    // first. The outcome is ignored because makeLink reports a name that is still taken.
    removeItem(staging);
    if (const auto error = makeLink(target, staging))
        return error;
    // The staging link lies in the same folder, so the rename stays on one file system and
    // replaces an old link in one step. A reader sees either the old target or the new one.
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(link).constData()) == 0)
        return std::nullopt;
    // The rename fails, for example, when a real folder sits at the link's path. That item is then
    // removed, contents included, and the link is made directly, so for a moment "current" does
    // not exist.
    removeItem(staging);
    if (const auto error = removeItem(link))
        return error;
    return makeLink(target, link);
}
