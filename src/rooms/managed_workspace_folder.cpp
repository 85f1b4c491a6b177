/*
 * Prepares a folder under the workspaces tree for a workspace, or for one agent inside it, then
 * writes the tool rule into its settings. Ids are checked before any path is built, and the
 * settings step runs only once the folder exists. That step returns nothing, so its failures show
 * at most in the log and the caller still gets the folder.
 */
#include "rooms/managed_workspace_folder.h"

#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"
#include "installers/client_discovery.h"
#include "installers/config_json.h"
#include "installers/config_merge.h"
#include "installers/transactional_file_store.h"
#include "rooms/rooms_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// A folder name an id may become: not blank and not only dots (which would leave the folder).
bool isFolderName(const QString &id)
{
    // The trimmed text is used only for this test: ".." and "  " are refused, while "a.b" passes
    // because one character is not a dot.
    const QString trimmed = id.trimmed();
    return !trimmed.isEmpty()
        && std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c != u'.'; });
}

// The settings as an object, or none when the file holds something else.
std::optional<ConfigJSON::Object> settingsObject(const QByteArray &bytes)
{
    const auto parsed = ConfigJSON::parse(bytes);
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->object();
}

} // namespace

std::optional<QString> prepareManagedWorkspaceFolder(const QString &workspaceId,
                                                     const std::optional<QString> &agentId,
                                                     const QDateTime &now)
{
    if (AppPaths::applicationSupportDir().isEmpty() || !isFolderName(workspaceId))
        return std::nullopt;
    QString folder = workspacesFolderPath() + u'/' + AppPaths::idFileStem(workspaceId);
    // A blank agent id counts as no agent and yields the workspace's own folder, while a dot-only
    // one such as ".." is refused below.
    const QString agent = agentId.value_or(QString()).trimmed();
    if (!agent.isEmpty()) {
        if (!isFolderName(agent))
            return std::nullopt;
        folder += u'/' + AppPaths::idFileStem(agent);
    }
    if (!QDir().mkpath(folder)) {
        qCWarning(lcRooms) << "[rooms] cannot create the managed folder" << folder;
        return std::nullopt;
    }
    ensureClaudeToolPermission(folder, now);
    return folder;
}

void ensureClaudeToolPermission(const QString &folder, const QDateTime &now)
{
    const QString settingsFolder = folder + QStringLiteral("/.claude");
    const QString path = settingsFolder + QStringLiteral("/settings.json");
    ConfigJSON::Object settings;
    // Three cases reach the merge below: no file, which starts from empty settings; a readable
    // object, whose members are carried over; and anything else, which starts from empty settings
    // once a copy exists.
    if (QFileInfo::exists(path)) {
        const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(path);
        const std::optional<ConfigJSON::Object> read
            = bytes ? settingsObject(*bytes) : std::nullopt;
        if (read) {
            settings = *read;
        } else {
            // Never rewrite what could not be read without keeping a copy of it first.
            const QString backup
                = path + QStringLiteral(".bak-") + TransactionalFileStore::backupStamp(now);
            // QFile::copy does not overwrite, so a backup name already taken also counts as a
            // failure and leaves the settings file untouched.
            if (!QFile::copy(path, backup)) {
                qCWarning(lcRooms) << "[rooms] left an unreadable settings file alone" << path;
                return;
            }
        }
    }
    settings = ConfigMerge::addPermissionAllow(std::move(settings), claudeToolPermissionRule);
    if (!QDir().mkpath(settingsFolder))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the earlier settings whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(ConfigJSON::writePretty(ConfigJSON::Value(std::move(settings))));
    if (!file.commit())
        qCInfo(lcRooms) << "[rooms] could not write" << path;
}
